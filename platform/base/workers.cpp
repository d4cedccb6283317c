// The worker threads and their queue.
#include "platform/base/workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// Runs jobs from one mutex-guarded queue, on worker threads or, when the thread count is 0, on the
// thread that calls RunQueued. Submit queues a job with its ticket and starts the threads if none
// exist; Loop takes jobs from the front and Execute settles the ticket. Stop empties the queue,
// joins the threads and marks the unstarted jobs' tickets as dropped. Shutdown and SetThreadCount
// both go through Stop, after which a later Submit can start threads again.
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

int DefaultThreadCount() {
    if (!kHasThreads) return 0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns the resulting
    // -1 into 1. Four cores give 3 threads, sixteen give 4.
    return std::clamp(cores - 1, 1, 4);
}

struct QueuedJob {
    std::function<void()> job;
    std::shared_ptr<WorkTicket> ticket;
};
}  // namespace

struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueuedJob> queue;
    std::vector<std::thread> threads;
    bool stopping = false;
    int count = DefaultThreadCount();

    ~WorkerPool() { Stop(); }

    // Starts the threads on the first job after start-up or a shutdown (mutex held).
    void StartLocked() {
        if (!threads.empty() || count <= 0) return;
        stopping = false;
        for (int i = 0; i < count; ++i) threads.emplace_back([this] { Loop(); });
    }

    void Loop() {
        for (;;) {
            QueuedJob next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            // Run with the mutex released, so other workers can take jobs meanwhile and the job
            // itself may submit more.
            Workers::Execute(next.job, *next.ticket);
        }
    }

    void Stop() {
        std::deque<QueuedJob> dropped;
        std::vector<std::thread> joining;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            dropped.swap(queue);
            // Taken out under the lock but joined after it is released: a waking worker needs the
            // mutex to see stopping, so joining with it held would deadlock.
            joining.swap(threads);
        }
        wake.notify_all();
        for (std::thread& t : joining) t.join();
        for (QueuedJob& j : dropped) Workers::Drop(*j.ticket);
    }
};

namespace {
WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}
}  // namespace

void Workers::Execute(const std::function<void()>& job, WorkTicket& ticket) {
    try {
        job();
    } catch (const std::exception& e) {
        ticket.failed_ = true;
        ticket.error_ = e.what();
    } catch (...) {
        ticket.failed_ = true;
        ticket.error_ = "unknown error";
    }
    // Stored last, with release order: a poller that reads true through finished() also sees the
    // failure flag and the error text written above.
    ticket.finished_.store(true, std::memory_order_release);
}

void Workers::Drop(WorkTicket& ticket) {
    ticket.dropped_ = true;
    ticket.finished_.store(true, std::memory_order_release);
}

std::shared_ptr<const WorkTicket> Workers::Submit(std::function<void()> job) {
    auto ticket = std::make_shared<WorkTicket>();
    WorkerPool& pool = Pool();
    {
        std::lock_guard lock(pool.mutex);
        pool.queue.push_back({std::move(job), ticket});
        // New threads block on the mutex held here until Submit lets go, and then find the job
        // already queued.
        pool.StartLocked();
    }
    pool.wake.notify_one();
    return ticket;
}

void Workers::RunQueued(double budgetSeconds) {
    WorkerPool& pool = Pool();
    const auto start = std::chrono::steady_clock::now();
    for (bool first = true;; first = false) {
        QueuedJob next;
        {
            std::lock_guard lock(pool.mutex);
            if (pool.count > 0 || pool.queue.empty()) return;
            // The budget is checked between jobs and does not interrupt one. With 4 ms and jobs of
            // 3 ms each, the second starts at 3 ms and the call returns after about 6.
            if (!first &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                    budgetSeconds)
                return;
            next = std::move(pool.queue.front());
            pool.queue.pop_front();
        }
        Execute(next.job, *next.ticket);
    }
}

void Workers::Shutdown() {
    WorkerPool& pool = Pool();
    pool.Stop();
    std::lock_guard lock(pool.mutex);
    // Stop has joined the old threads by now, so none of them can miss the flag when it is
    // cleared.
    pool.stopping = false;
}

int Workers::ThreadCount() {
    WorkerPool& pool = Pool();
    std::lock_guard lock(pool.mutex);
    return pool.count;
}

void Workers::SetThreadCount(int count) {
    WorkerPool& pool = Pool();
    // The old threads end before count changes; the new number takes effect when the next Submit
    // starts threads. Jobs still waiting are dropped, not carried over.
    pool.Stop();
    std::lock_guard lock(pool.mutex);
    pool.stopping = false;
    pool.count = kHasThreads ? std::max(count, 0) : 0;
}
