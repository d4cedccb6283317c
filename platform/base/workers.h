// Work off the game thread: a few worker threads that run the jobs handed to them, for
// preparation that touches neither the engine nor the renderer (rasterising pictures,
// synthesising sounds). Where the platform has no threads (a browser build without them,
// or a test that asks for none) the jobs wait in the queue and the game thread runs them
// in slices through RunQueued, so callers poll the same way either way.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// What a caller keeps of a job it handed over, to poll it; the worker sets it.
class WorkTicket {
  public:
    // The job has ended (finished, failed or been dropped); the other fields are settled.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    bool failed() const { return failed_; }
    bool dropped() const { return dropped_; }
    // What the job threw, when it failed.
    const std::string& error() const { return error_; }

  private:
    friend class Workers;
    std::atomic<bool> finished_{false};
    bool failed_ = false;
    bool dropped_ = false;
    std::string error_;
};

class Workers {
  public:
    // Queues a job; a worker runs it as soon as one is free. The job must not touch the
    // engine, the scene, the renderer or the log: it hands back its result through what
    // it captured. An exception it throws is kept in the ticket.
    static std::shared_ptr<const WorkTicket> Submit(std::function<void()> job);

    // Without threads, runs queued jobs on the calling thread for up to budgetSeconds (at
    // least one when any waits); with threads it does nothing.
    static void RunQueued(double budgetSeconds);

    // Drops the jobs no worker has started (their tickets read as dropped) and waits for
    // the running ones to end. Used at exit; later submits start the workers again.
    static void Shutdown();

    // How many worker threads run jobs: at most 4, one less than the cores, at least one;
    // 0 where the platform has no threads. A test may set 0 to run the sliced way.
    static int ThreadCount();
    static void SetThreadCount(int count);

  private:
    friend struct WorkerPool;
    static void Execute(const std::function<void()>& job, WorkTicket& ticket);
    static void Drop(WorkTicket& ticket);
};
