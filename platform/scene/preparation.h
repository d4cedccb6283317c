// A batch of work that readies a scene before it shows, with an honest progress value:
// every job carries an estimate of its cost, and the progress is the share of the
// estimated cost whose jobs have ended. Background jobs go to the worker threads
// (platform/base/workers.h) as soon as they are added; foreground jobs touch the engine, the
// renderer or the fonts and run on the game thread, as many per Poll as fit a small time
// budget. Nothing ever waits for a worker: Poll notes what has ended and returns.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class WorkTicket;

class Preparation {
  public:
    // What the summary line calls the work ("MainMenu").
    explicit Preparation(std::string name);
    // Jobs no worker has started are left to run or drop on their own; nothing of theirs
    // is read any more.
    ~Preparation();
    Preparation(const Preparation&) = delete;
    Preparation& operator=(const Preparation&) = delete;

    // Costs are estimates in microseconds of one core's work; only their ratios matter.
    // kind groups the jobs in the summary line ("pictures", "fonts", "sounds").
    void AddBackground(const std::string& kind, double cost, std::function<void()> job);
    void AddForeground(const std::string& kind, double cost, std::function<void()> job);

    // Game thread, once a frame: notes the background jobs that have ended, then runs
    // foreground jobs (and, without worker threads, queued background ones) for up to
    // budgetSeconds, at least one job when any is waiting. When the last job ends it logs
    // one line: "Prepared <name> in <ms> ms (built in <ms> ms; <kind> <count>, ...)".
    void Poll(double budgetSeconds = kFrameBudgetSeconds);

    // 0 … 1, never going back; 1 once every job has ended (at once when there is none).
    float progress() const;
    bool done() const { return ended_ == static_cast<int>(jobs_.size()); }
    // What building the scene held back took, on the game thread, for the summary line.
    void NoteBuildTime(double milliseconds) { buildMilliseconds_ = milliseconds; }

    // A few milliseconds a frame, so a loading screen keeps moving while the work runs.
    static constexpr double kFrameBudgetSeconds = 0.006;

  private:
    struct Job {
        std::string kind;
        double cost = 0;
        std::function<void()> foreground;          // empty for a background job
        std::shared_ptr<const WorkTicket> ticket;  // set for a background job
        bool ended = false;
    };
    void End(Job& job);

    std::string name_;
    std::vector<Job> jobs_;
    size_t nextForeground_ = 0;
    double totalCost_ = 0, doneCost_ = 0;
    int ended_ = 0;
    float progress_ = 0;
    std::chrono::steady_clock::time_point start_;
    bool reported_ = false;
    double buildMilliseconds_ = -1;
};
