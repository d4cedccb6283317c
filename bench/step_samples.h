// Per-step wall times of a benchmark, so the figure excludes the bookkeeping around each
// step and the spread of single steps (a frame's hitch) can be reported next to the mean.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

class StepSamples {
  public:
    explicit StepSamples(int n) { seconds_.reserve(n); }

    template <class F>
    double Time(F&& step) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        seconds_.push_back(s);
        return s;
    }

    size_t count() const { return seconds_.size(); }

    // The median and 95th percentile of single steps, in microseconds.
    void Report(benchmark::State& state) const {
        if (seconds_.empty()) return;
        std::vector<double> sorted = seconds_;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
        state.counters["p50_us"] = at(0.50) * 1e6;
        state.counters["p95_us"] = at(0.95) * 1e6;
    }

  private:
    std::vector<double> seconds_;
};
