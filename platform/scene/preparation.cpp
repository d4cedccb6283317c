// Weighted jobs, polled from the game thread.
#include "platform/scene/preparation.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/base/log.h"
#include "platform/base/workers.h"

// Keeps background and foreground jobs in one list and turns their ends into a progress value.
// Background jobs are handed to Workers when added and are only checked through their tickets;
// foreground jobs wait for Poll, which runs them in the order added. Both kinds finish through
// End, which updates the counts that done() and progress() read.
Preparation::Preparation(std::string name)
    : name_(std::move(name)), start_(std::chrono::steady_clock::now()) {}

Preparation::~Preparation() = default;

void Preparation::AddBackground(const std::string& kind, double cost, std::function<void()> job) {
    Job j;
    j.kind = kind;
    // A negative cost would shrink the total and distort the share, so it counts as zero.
    j.cost = std::max(cost, 0.0);
    j.ticket = Workers::Submit(std::move(job));
    totalCost_ += j.cost;
    jobs_.push_back(std::move(j));
}

void Preparation::AddForeground(const std::string& kind, double cost, std::function<void()> job) {
    Job j;
    j.kind = kind;
    j.cost = std::max(cost, 0.0);
    // Poll skips entries without a function, so an empty job becomes one that does nothing;
    // otherwise it would never end and done() would stay false.
    j.foreground = job ? std::move(job) : [] {};
    totalCost_ += j.cost;
    jobs_.push_back(std::move(j));
}

void Preparation::End(Job& job) {
    job.ended = true;
    job.foreground = nullptr;
    ++ended_;
    doneCost_ += job.cost;
    // Costs 30 and 10 give 0.75 once the first has ended. If all costs are zero, the share of
    // ended jobs is used instead.
    const float share = totalCost_ > 0 ? static_cast<float>(doneCost_ / totalCost_)
                                       : static_cast<float>(ended_) / jobs_.size();
    // Jobs added later lower the share, say from 30/40 to 30/80; the maximum holds progress at
    // 0.75.
    progress_ = std::max(progress_, std::min(share, 1.0f));
}

void Preparation::Poll(double budgetSeconds) {
    const auto begin = std::chrono::steady_clock::now();
    const auto spent = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    Workers::RunQueued(budgetSeconds);
    for (Job& job : jobs_) {
        if (job.ended || !job.ticket || !job.ticket->finished()) continue;
        if (job.ticket->failed())
            Log::Warning("Preparing " + name_ + ": " + job.kind +
                         " failed: " + job.ticket->error());
        // A failed job ends too, so one failure cannot hold the batch back.
        End(job);
    }
    int ran = 0;
    while (nextForeground_ < jobs_.size()) {
        const size_t index = nextForeground_;
        if (jobs_[index].ended || !jobs_[index].foreground) {
            ++nextForeground_;
            continue;
        }
        // The budget is checked between jobs, so a long job can overrun it. Time spent in
        // RunQueued counts as well.
        if (ran > 0 && spent() >= budgetSeconds) break;
        ++nextForeground_;
        ++ran;
        // Moved out first: a job may add further jobs, which moves the list.
        const std::function<void()> job = std::move(jobs_[index].foreground);
        try {
            job();
        } catch (const std::exception& e) {
            Log::Warning("Preparing " + name_ + ": " + jobs_[index].kind + " failed: " + e.what());
        }
        // Looked up by index again, because the job may have reallocated the list.
        End(jobs_[index]);
    }
    if (done() && !reported_ && !jobs_.empty()) {
        reported_ = true;
        std::map<std::string, int> counts;
        for (const Job& job : jobs_) counts[job.kind]++;
        std::string parts;
        for (const auto& [kind, count] : counts)
            parts += (parts.empty() ? "" : ", ") + kind + " " + std::to_string(count);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
        const std::string built =
            buildMilliseconds_ >= 0
                ? "built in " + std::to_string(static_cast<long>(std::lround(buildMilliseconds_))) +
                      " ms; "
                : "";
        Log::Info("Prepared " + name_ + " in " + std::to_string(ms) + " ms (" + built + parts +
                  ")");
    }
}

float Preparation::progress() const {
    return done() ? 1.0f : progress_;
}
