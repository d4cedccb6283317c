// The seeded candy pile stepped through the game's physics, as one plain program that
// builds both natively and for the browser, so bench/run can put the browser's step time
// over the native one. Prints one JSON line: {"n": N, "steps": S, "step_us": mean}.
// usage: web_step N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/pile.h"
#include "bench/pile_scene.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {
constexpr int kSettleSteps = static_cast<int>(PileSpec::kSettleSeconds / PileSpec::kStep + 0.5f);
constexpr int kTimedSteps = 1500;
constexpr int kKickPeriod = 50;  // a nudge a game second wakes an island, as a landing does
}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    if (n <= 0) {
        std::fprintf(stderr, "usage: web_step N\n");
        return 2;
    }
    Physics2D::allowSleeping = true;
    Physics2D::velocityIterations = PileSpec::kVelocityIterations;
    Physics2D::positionIterations = PileSpec::kPositionIterations;
    Time::fixedDeltaTime = PileSpec::kStep;
    const std::vector<PileCircle> pile = MakePile(n);
    std::vector<Rigidbody2D*> bodies;
    SceneManager::RegisterScene("WebStepPile", [&](Scene&) { bodies = BuildPileScene(pile); });
    HeadlessHost host;
    host.LoadScene("WebStepPile");
    for (int i = 0; i < kSettleSteps; ++i) Engine::Get().Frame(PileSpec::kStep);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimedSteps; ++i) {
        if (i % kKickPeriod == 0) {
            Rigidbody2D* b = bodies[static_cast<size_t>((i / kKickPeriod) * 7919L % n)];
            b->SetVelocity(b->velocity() + Vector2(0, 1.0f));
        }
        Engine::Get().Frame(PileSpec::kStep);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"n\": %d, \"steps\": %d, \"step_us\": %.3f}\n", n, kTimedSteps,
                seconds / kTimedSteps * 1e6);
    return 0;
}
