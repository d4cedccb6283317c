// Whole frames (the game's step and the draw, 1080×1920 on SDL's software renderer, as the
// window draws there) during a burst of merges on the real free-mode board: how much slower
// the slow frames (95th percentile) are than the median one. Every merge grows one candy,
// shrinks another, plays its ring and sparks and counts its label up, so the sizes on
// screen change every frame.
// Usage: frame_bench [--runs=N] [--frames=N]; prints one line a run and frame_p95_ratio=X.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "merge/candy_value.h"
#include "merge/collision_detection.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/offscreen_renderer.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kPile = 40;         // candies at rest on the floor before the burst
constexpr int kWarmFrames = 120;  // the pile settles, every picture is made
constexpr int kMergeEvery = 12;   // frames between two pairs landing: five merges a second

struct Rng {
    std::uint64_t state;
    double Unit() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * (v.size() - 1))];
}

struct Run {
    double median = 0, p95 = 0;
    int merges = 0;
    // The frames at or above the 95th percentile: how many of them the thread spent mostly
    // off its core (its CPU time under 80 % of the wall time: taken by another process or
    // waiting), and their median step, draw and CPU time.
    int slow = 0, slowOffCore = 0;
    double slowStep = 0, slowDraw = 0, slowCpu = 0;
    double step = 0, draw = 0, cpu = 0;  // the same medians over every frame
};

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct FrameTimes {
    double wall, step, draw, cpu;
};

Run Burst(int frames, std::uint64_t seed) {
    HeadlessHost::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.seed = seed;
    HeadlessHost host(o);
    RegisterPlayScenes();
    GameController::TargetName.clear();
    host.LoadScene("FreeMode");
    host.Frame();
    EmitterController* emitter = EmitterController::Instance.get();
    emitter->SetEnabled(false);  // the burst's candies come from here, not the pointer
    if (emitter->CurrentCircle) Destroy(emitter->CurrentCircle.get());
    Rng rng{seed};
    const float half = PlayLayout::kContainerWidth * 0.5f - 0.5f;
    auto place = [](int value, Vector2 at) {
        GameObject* c = PlaceCandy(value, at);
        // High above the line while they fall: the watch would end the game.
        if (c) c->GetComponent<CollisionDetection>()->isInContainer = false;
        return c;
    };
    // A pile of candies that do not merge among themselves (names no other candy has).
    for (int i = 0; i < kPile; ++i) {
        const int value = 2 << static_cast<int>(rng.Unit() * 4);
        GameObject* c = place(value, {static_cast<float>(-half + rng.Unit() * 2 * half),
                                      static_cast<float>(PlayLayout::kFloorY + 0.5 + i * 0.15)});
        if (c) c->name = CandyName(value) + "#" + std::to_string(i);
    }
    OffscreenRenderer target(kWidth, kHeight, /*smooth=*/false);
    for (int i = 0; i < kWarmFrames; ++i) {
        host.Frame();
        target.DrawScene();
    }
    const int scoreBefore = GameController::Instance ? GameController::Instance->score : 0;
    std::vector<double> ms;
    std::vector<FrameTimes> parts;
    ms.reserve(frames);
    parts.reserve(frames);
    for (int f = 0; f < frames; ++f) {
        if (f % kMergeEvery == 0) {
            // Two equal candies side by side, just touching: they merge as they fall.
            const int value = 2 << static_cast<int>(rng.Unit() * 5);
            const float r =
                PlayLayout::kCandyDiameter * 0.484f * FactorController::GetScaleFactor(value);
            const float x = static_cast<float>(-half + r + rng.Unit() * (2 * half - 2 * r));
            place(value, {x - r * 0.98f, 1.5f});
            place(value, {x + r * 0.98f, 1.5f});
        }
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        host.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        target.DrawScene();
        const auto t2 = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMs() - c0;
        using Ms = std::chrono::duration<double, std::milli>;
        ms.push_back(Ms(t2 - t0).count());
        parts.push_back({ms.back(), Ms(t1 - t0).count(), Ms(t2 - t1).count(), cpu});
    }
    Run run;
    run.median = Percentile(ms, 0.5);
    run.p95 = Percentile(ms, 0.95);
    std::vector<double> step, draw, cpu;
    for (const FrameTimes& f : parts) {
        step.push_back(f.step);
        draw.push_back(f.draw);
        cpu.push_back(f.cpu);
    }
    run.step = Percentile(step, 0.5);
    run.draw = Percentile(draw, 0.5);
    run.cpu = Percentile(cpu, 0.5);
    step.clear();
    draw.clear();
    cpu.clear();
    for (const FrameTimes& f : parts) {
        if (f.wall < run.p95) continue;
        ++run.slow;
        run.slowOffCore += f.cpu < 0.8 * f.wall;
        step.push_back(f.step);
        draw.push_back(f.draw);
        cpu.push_back(f.cpu);
    }
    if (std::getenv("FRAME_BENCH_LIST")) {
        // How the work changes through the burst (as the board fills with bigger candies
        // and their effects), thirty frames at a time.
        for (size_t w = 0; w + 30 <= parts.size(); w += 30) {
            double c = 0, d = 0;
            for (size_t i = w; i < w + 30; ++i) {
                c += parts[i].cpu;
                d += parts[i].draw;
            }
            std::printf("    frames %3zu-%3zu: mean draw %.2f ms, thread CPU %.2f ms\n", w, w + 29,
                        d / 30, c / 30);
        }
        // The ten frames that took the most CPU: where they fall after a pair lands.
        std::vector<int> order(parts.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return parts[a].cpu > parts[b].cpu; });
        for (size_t k = 0; k < 10 && k < order.size(); ++k) {
            const FrameTimes& f = parts[order[k]];
            std::printf(
                "    frame %3d (%2d after a landing): wall %.2f  step %.2f  draw %.2f  cpu %.2f\n",
                order[k], order[k] % kMergeEvery, f.wall, f.step, f.draw, f.cpu);
        }
    }
    if (run.slow > 0) {
        run.slowStep = Percentile(step, 0.5);
        run.slowDraw = Percentile(draw, 0.5);
        run.slowCpu = Percentile(cpu, 0.5);
    }
    // Each merge scores its new value; any score at all says the pairs merged.
    run.merges = GameController::Instance ? GameController::Instance->score - scoreBefore : 0;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3, frames = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            frames = std::max(20, std::atoi(argv[i] + 9));
        } else {
            std::fprintf(stderr, "usage: frame_bench [--runs=N] [--frames=N]\n");
            return 2;
        }
    }
    std::printf(
        "frames %dx%d, software renderer, a pair merging every %d frames, %d runs of %d frames\n",
        kWidth, kHeight, kMergeEvery, runs, frames);
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        const Run run = Burst(frames, 1000 + r);
        if (run.median <= 0) continue;
        ratios.push_back(run.p95 / run.median);
        std::printf("  run %d: median %.2f ms  p95 %.2f ms  p95/median %.2f  (merge points %d)\n",
                    r + 1, run.median, run.p95, run.p95 / run.median, run.merges);
        std::printf(
            "         every frame's median step %.2f ms, draw %.2f ms, thread CPU %.2f ms; slow "
            "frames %d (%d mostly off the core): step %.2f ms, draw %.2f ms, CPU %.2f ms\n",
            run.step, run.draw, run.cpu, run.slow, run.slowOffCore, run.slowStep, run.slowDraw,
            run.slowCpu);
        std::fflush(stdout);
    }
    if (ratios.empty()) return 1;
    std::printf("frame_p95_ratio=%.2f\n", Percentile(ratios, 0.5));
    return 0;
}
