// A resting pile of candies stepped through our physics wrapper (a headless scene, one
// Engine frame per physics step) and through a plain Box2D world built the same way.
// The ratio of the two is what the wrapper costs.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/pile.h"
#include "bench/pile_scene.h"
#include "bench/step_samples.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"

namespace {

constexpr int kSizes[] = {100, 200, 400, 800};
constexpr int kTimedSteps = 1500;  // 30 game seconds, a whole number of kick periods
constexpr int kKickPeriod = 50;    // one nudge per game second, as a landing drop would
constexpr float kKickSpeed = 1.0f;

// How a sleeping pile is kept honest: left alone (every body soon asleep, so the step
// measures the idle cost) or nudged once a second so islands wake and settle again.
enum class Mode { SleepOff, SleepOnIdle, SleepOnKick };

bool Sleeping(Mode m) {
    return m != Mode::SleepOff;
}

const char* ModeName(Mode m) {
    switch (m) {
        case Mode::SleepOff:
            return "sleep_off";
        case Mode::SleepOnIdle:
            return "sleep_on_idle";
        case Mode::SleepOnKick:
            return "sleep_on_kick";
    }
    return "";
}

// The body nudged at the k-th kick: spread over the pile, the same in both worlds.
int KickedBody(int kick, int n) {
    return static_cast<int>((kick * 7919L) % n);
}

// --- plain Box2D --------------------------------------------------------------------------

class PlainPile {
  public:
    PlainPile(const std::vector<PileCircle>& pile, bool sleeping) : world_(b2Vec2(0, -9.81f)) {
        world_.SetAllowSleeping(sleeping);
        // The wrapper's own settings, so the ratio is what the wrapper costs.
        world_.SetContinuousPhysics(Physics2D::continuousCollision);
        const PileContainer box;
        const float half = box.width * 0.5f, t = box.thickness;
        AddWall({0, -t * 0.5f}, {box.width + 2 * t, t});
        AddWall({-half - t * 0.5f, box.height * 0.5f}, {t, box.height});
        AddWall({half + t * 0.5f, box.height * 0.5f}, {t, box.height});
        for (const PileCircle& c : pile) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(c.x, c.y);
            def.angularDamping = PileSpec::kAngularDamping;
            b2Body* body = world_.CreateBody(&def);
            b2CircleShape shape;
            shape.m_radius = c.radius;
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.density = 1;
            fd.friction = PileSpec::kFriction;
            fd.restitution = PileSpec::kRestitution;
            body->CreateFixture(&fd);
            // The mass is set, the inertia follows the shape: as Rigidbody2D does it.
            b2MassData md;
            body->GetMassData(&md);
            md.I *= c.mass / md.mass;
            md.mass = c.mass;
            body->SetMassData(&md);
            bodies_.push_back(body);
        }
    }

    void Step() {
        world_.Step(PileSpec::kStep, PileSpec::kVelocityIterations, PileSpec::kPositionIterations);
    }
    void Kick(int i) {
        b2Body* b = bodies_[i];
        b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(0, kKickSpeed));
    }
    int Awake() const {
        int n = 0;
        for (b2Body* b : bodies_) n += b->IsAwake();
        return n;
    }
    std::vector<b2Vec2> Positions() const {
        std::vector<b2Vec2> out;
        for (b2Body* b : bodies_) out.push_back(b->GetPosition());
        return out;
    }
    int Contacts() const { return world_.GetContactCount(); }

  private:
    void AddWall(b2Vec2 center, b2Vec2 size) {
        b2BodyDef def;
        def.position = center;
        b2Body* body = world_.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(size.x * 0.5f, size.y * 0.5f);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1;
        fd.friction = PileSpec::kFriction;
        fd.restitution = PileSpec::kRestitution;
        body->CreateFixture(&fd);
    }

    b2World world_;
    std::vector<b2Body*> bodies_;
};

// --- our wrapper --------------------------------------------------------------------------

class WrapperPile {
  public:
    WrapperPile(const std::vector<PileCircle>& pile, bool sleeping) {
        Physics2D::allowSleeping = sleeping;
        Physics2D::velocityIterations = PileSpec::kVelocityIterations;
        Physics2D::positionIterations = PileSpec::kPositionIterations;
        Time::fixedDeltaTime = PileSpec::kStep;
        SceneManager::RegisterScene("PhysicsBenchPile",
                                    [this, &pile](Scene&) { bodies_ = BuildPileScene(pile); });
        host_.LoadScene("PhysicsBenchPile");
    }

    void Step() { Engine::Get().Frame(PileSpec::kStep); }
    void Frame(double seconds) { Engine::Get().Frame(seconds); }
    void Kick(int i) {
        Rigidbody2D* b = bodies_[i];
        b->SetVelocity(b->velocity() + Vector2(0, kKickSpeed));
    }
    int Awake() const {
        int n = 0;
        for (Rigidbody2D* b : bodies_) n += b->IsAwake();
        return n;
    }
    std::vector<Vector2> Positions() const {
        std::vector<Vector2> out;
        for (Rigidbody2D* b : bodies_) out.push_back(b->position());
        return out;
    }

  private:
    HeadlessHost host_;
    std::vector<Rigidbody2D*> bodies_;
};

constexpr int kSettleSteps = static_cast<int>(PileSpec::kSettleSeconds / PileSpec::kStep + 0.5f);

template <class World>
void RunPile(benchmark::State& state, Mode mode) {
    const int n = static_cast<int>(state.range(0));
    const auto pile = MakePile(n);
    World world(pile, Sleeping(mode));
    for (int i = 0; i < kSettleSteps; ++i) world.Step();
    StepSamples samples(kTimedSteps);
    double awake = 0;
    int step = 0;
    for (auto _ : state) {
        if (mode == Mode::SleepOnKick && step % kKickPeriod == 0)
            world.Kick(KickedBody(step / kKickPeriod, n));
        state.SetIterationTime(samples.Time([&] { world.Step(); }));
        awake += static_cast<double>(world.Awake()) / n;
        ++step;
    }
    samples.Report(state);
    if (samples.count()) state.counters["awake"] = awake / samples.count();
}

// Frames of 1/60 s, as the headless host runs them: five steps every six frames.
void RunWrapperFrames60(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto pile = MakePile(n);
    WrapperPile world(pile, false);
    for (int i = 0; i < kSettleSteps; ++i) world.Step();
    StepSamples samples(kTimedSteps);
    double awake = 0;
    for (auto _ : state) {
        state.SetIterationTime(samples.Time([&] { world.Frame(1.0 / 60.0); }));
        awake += static_cast<double>(world.Awake()) / n;
    }
    samples.Report(state);
    if (samples.count()) state.counters["awake"] = awake / samples.count();
}

// Both worlds start from the same pile and run the same steps; this says how far apart
// they end up after the settle, so the comparison is seen to be like for like.
void CheckSameWork() {
    for (int n : kSizes) {
        for (bool sleeping : {false, true}) {
            const auto pile = MakePile(n);
            PlainPile plain(pile, sleeping);
            WrapperPile ours(pile, sleeping);
            for (int i = 0; i < kSettleSteps; ++i) {
                plain.Step();
                ours.Step();
            }
            const auto a = plain.Positions();
            const auto b = ours.Positions();
            double maxDiff = 0, sumDiff = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                const double d = std::hypot(a[i].x - b[i].x, a[i].y - b[i].y);
                maxDiff = std::max(maxDiff, d);
                sumDiff += d;
            }
            std::fprintf(
                stderr,
                "pile n=%d sleeping=%s after %gs: awake box2d=%d ours=%d, contacts box2d=%d, "
                "position difference mean=%.2g max=%.2g\n",
                n, sleeping ? "on" : "off", PileSpec::kSettleSeconds, plain.Awake(), ours.Awake(),
                plain.Contacts(), sumDiff / n, maxDiff);
        }
    }
}

void RegisterAll() {
    for (Mode mode : {Mode::SleepOff, Mode::SleepOnIdle, Mode::SleepOnKick}) {
        const std::string m = ModeName(mode);
        auto ours = benchmark::RegisterBenchmark(
            ("pile_ours_" + m).c_str(),
            [mode](benchmark::State& s) { RunPile<WrapperPile>(s, mode); });
        auto plain = benchmark::RegisterBenchmark(
            ("pile_box2d_" + m).c_str(),
            [mode](benchmark::State& s) { RunPile<PlainPile>(s, mode); });
        for (auto* b : {ours, plain}) {
            for (int n : kSizes) b->Arg(n);
            b->Iterations(kTimedSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("pile_ours_frame60_sleep_off", RunWrapperFrames60)
        ->Arg(200)
        ->Iterations(kTimedSteps)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Extra options, taken before Google Benchmark sees the rest:
//   --check            print how closely the two worlds agree after the settle, then go on
//   --write-piles=DIR  write pile_N.json for each size (for bench/js) and exit
int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            CheckSameWork();
        } else if (std::strncmp(argv[i], "--write-piles=", 14) == 0) {
            const std::string dir = argv[i] + 14;
            for (int n : kSizes) {
                std::ofstream out(dir + "/pile_" + std::to_string(n) + ".json");
                out << PileJson(MakePile(n), PileContainer{}) << '\n';
                if (!out) {
                    std::fprintf(stderr, "could not write %s/pile_%d.json\n", dir.c_str(), n);
                    return 1;
                }
            }
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    RegisterAll();
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
