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
#include <cstring>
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
    ms.reserve(frames);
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
        const auto t0 = std::chrono::steady_clock::now();
        host.Frame();
        target.DrawScene();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    Run run;
    run.median = Percentile(ms, 0.5);
    run.p95 = Percentile(ms, 0.95);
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
        std::fflush(stdout);
    }
    if (ratios.empty()) return 1;
    std::printf("frame_p95_ratio=%.2f\n", Percentile(ratios, 0.5));
    return 0;
}
