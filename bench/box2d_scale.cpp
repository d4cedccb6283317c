// Plain Box2D at the game's own units against the same worlds scaled into the sizes Box2D's
// fixed tolerances are tuned for. Box2D (2.4, as packaged: its length unit is compiled in)
// keeps a 0.1 margin around every shape's bounds, a 0.005 slop, a 2-unit cap on a body's
// move per step and 0.01 units/s as "at rest"; our candies are 0.1 to 0.3 in radius, so most
// of the pairs its broad phase makes never touch. A world scaled by S (every length, the
// gravity and every speed times S, masses and times as they were) is exactly Box2D with
// all those tolerances divided by S, the pile moving the same in game units.
//
// Two parts, both with the game's settings (no time-of-impact pass, sleeping on, 8 velocity
// and 3 position iterations, steps of 0.02 s):
//  - the step: the seeded bench pile of N candies, settled 10 s, then 1500 steps timed with a
//    nudge a second (as physics_bench's sleep_on_kick), in the thread's CPU time; the scales
//    alternate, RUNS times.
//    Counts the contacts Box2D keeps and those that touch.
//  - the feel: 60 candies dropped one by one into the game's jar (6 wide, from 8 above the
//    floor, one every 1.1 s, values 2, 4 and 8 as the dropper deals them, no merging): the
//    time each takes to fall to its first touch, how far it rises again after it, the pile's
//    top and mean height once all are asleep, and how long that takes.
//
// Usage: box2d_scale [--runs=N] [--scales=1,4,10]
// Lines (reference, no goal): box2d_scale_step_ratio_n40 / _n200 / _n400, the step scaled over
// the step at scale 1 (40 is what a real jar holds), and box2d_scale_contacts_ratio_n400, at
// the scale tried nearest 4 that keeps the feel (within the limits printed).
#include <box2d/box2d.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench/pile.h"

namespace {

// The thread's own CPU time: on a shared machine a preempted step costs no more.
double CpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec * 1e-3;
}
constexpr float kGravity = -9.81f;
constexpr float kStep = PileSpec::kStep;
constexpr int kTimedSteps = 1500;
constexpr int kKickPeriod = 50;
constexpr float kKickSpeed = 1.0f;
constexpr int kSettleSteps = static_cast<int>(PileSpec::kSettleSeconds / kStep + 0.5f);

float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

// A Box2D world in game units times `scale`; every figure read back is in game units.
class ScaledWorld {
  public:
    explicit ScaledWorld(float scale) : s_(scale), world_(b2Vec2(0, kGravity * scale)) {
        world_.SetAllowSleeping(true);
        world_.SetContinuousPhysics(false);
    }

    void Wall(b2Vec2 center, b2Vec2 size, float friction) {
        b2BodyDef def;
        def.position.Set(center.x * s_, center.y * s_);
        b2Body* body = world_.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(size.x * 0.5f * s_, size.y * 0.5f * s_);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.friction = friction;
        fd.restitution = 0;
        body->CreateFixture(&fd);
    }

    b2Body* Candy(b2Vec2 at, float radius, float mass, float friction) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(at.x * s_, at.y * s_);
        def.angularDamping = PileSpec::kAngularDamping;
        b2Body* body = world_.CreateBody(&def);
        b2CircleShape shape;
        shape.m_radius = radius * s_;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1;
        fd.friction = friction;
        fd.restitution = 0;
        // The speed under which a bounce is dropped is a length a second too.
        fd.restitutionThreshold = 1.0f * s_;
        body->CreateFixture(&fd);
        // The mass is set, the inertia follows the shape (as Rigidbody2D does it).
        b2MassData md;
        body->GetMassData(&md);
        md.I *= mass / md.mass;
        md.mass = mass;
        body->SetMassData(&md);
        bodies_.push_back(body);
        return body;
    }

    void Step() {
        world_.Step(kStep, PileSpec::kVelocityIterations, PileSpec::kPositionIterations);
    }
    void Kick(b2Body* b) {
        b->SetLinearVelocity(b->GetLinearVelocity() + b2Vec2(0, kKickSpeed * s_));
    }
    b2Vec2 Position(const b2Body* b) const {
        return {b->GetPosition().x / s_, b->GetPosition().y / s_};
    }
    bool Touching(const b2Body* b) const {
        for (const b2ContactEdge* e = b->GetContactList(); e; e = e->next)
            if (e->contact->IsTouching()) return true;
        return false;
    }
    int Contacts() const { return world_.GetContactCount(); }
    int TouchingContacts() const {
        int n = 0;
        for (const b2Contact* c = world_.GetContactList(); c; c = c->GetNext())
            n += c->IsTouching();
        return n;
    }
    int Awake() const {
        int n = 0;
        for (const b2Body* b : bodies_) n += b->IsAwake();
        return n;
    }
    const std::vector<b2Body*>& Bodies() const { return bodies_; }

  private:
    float s_;
    b2World world_;
    std::vector<b2Body*> bodies_;
};

struct StepRun {
    float usPerStep = 0;
    float contacts = 0, touching = 0;  // means over the timed steps, sampled each nudge
    float awake = 0;
};

StepRun TimePile(int n, float scale) {
    ScaledWorld w(scale);
    const PileContainer box;
    const float half = box.width * 0.5f, t = box.thickness;
    w.Wall({0, -t * 0.5f}, {box.width + 2 * t, t}, PileSpec::kFriction);
    w.Wall({-half - t * 0.5f, box.height * 0.5f}, {t, box.height}, PileSpec::kFriction);
    w.Wall({half + t * 0.5f, box.height * 0.5f}, {t, box.height}, PileSpec::kFriction);
    for (const PileCircle& c : MakePile(n))
        w.Candy({c.x, c.y}, c.radius, c.mass, PileSpec::kFriction);
    for (int i = 0; i < kSettleSteps; ++i) w.Step();
    StepRun r;
    int samples = 0;
    const double start = CpuMicroseconds();
    for (int i = 0; i < kTimedSteps; ++i) {
        if (i % kKickPeriod == 0) {
            w.Kick(w.Bodies()[(i / kKickPeriod * 7919L) % n]);
            r.contacts += w.Contacts();
            r.touching += w.TouchingContacts();
            r.awake += w.Awake();
            ++samples;
        }
        w.Step();
    }
    const double us = CpuMicroseconds() - start;
    r.usPerStep = static_cast<float>(us / kTimedSteps);
    r.contacts /= samples;
    r.touching /= samples;
    r.awake /= samples;
    return r;
}

struct Feel {
    float fallSeconds = 0;  // median, release to first touch
    float rise = 0;         // median of the highest rise after the first touch
    float top = 0, meanY = 0;
    float restSeconds = 0;  // after the last drop, until every candy sleeps
};

// The game's jar: 6 wide, walls and floor 2 thick, the floor's top at 0, the dropper 8 above.
Feel DropGame(float scale) {
    constexpr int kDrops = 60, kDropEvery = 55;  // 1.1 s
    constexpr float kWidth = 6, kWall = 2, kDropY = 8, kCandyFriction = 0.3f;
    ScaledWorld w(scale);
    w.Wall({0, -kWall * 0.5f}, {kWidth + 2 * kWall, kWall}, kCandyFriction);
    w.Wall({-(kWidth + kWall) * 0.5f, 20}, {kWall, 40}, kCandyFriction);
    w.Wall({(kWidth + kWall) * 0.5f, 20}, {kWall, 40}, kCandyFriction);
    struct Drop {
        b2Body* body;
        float radius;
        int released;
        int touched = -1;
        float touchY = 0, highest = 0;
    };
    std::vector<Drop> drops;
    int step = 0;
    auto track = [&] {
        for (Drop& d : drops) {
            const float y = w.Position(d.body).y;
            if (d.touched < 0 && w.Touching(d.body)) {
                d.touched = step;
                d.touchY = d.highest = y;
            } else if (d.touched >= 0 && step - d.touched <= 50) {
                d.highest = std::max(d.highest, y);
            }
        }
    };
    for (int k = 0; k < kDrops; ++k) {
        std::uint64_t z = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(k + 1);
        z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
        z ^= z >> 29;
        const int values[] = {2, 4, 8};
        const int value = values[(z >> 20) % 3];
        const float radius = 0.5f * PileScaleOf(value);
        const float x =
            (static_cast<float>(z % 1000) / 999.0f - 0.5f) * (kWidth - 2 * radius - 0.1f);
        drops.push_back(
            {w.Candy({x, kDropY}, radius, PileMassOf(value), kCandyFriction), radius, step});
        for (int i = 0; i < kDropEvery; ++i, ++step) {
            w.Step();
            track();
        }
    }
    const int last = step;
    while (w.Awake() > 0 && step - last < 30 * 50) {
        w.Step();
        ++step;
        track();
    }
    Feel f;
    std::vector<float> falls, rises;
    for (const Drop& d : drops) {
        if (d.touched >= 0) falls.push_back((d.touched - d.released) * kStep);
        if (d.touched >= 0) rises.push_back(d.highest - d.touchY);
        const b2Vec2 p = w.Position(d.body);
        f.top = std::max(f.top, p.y + d.radius);
        f.meanY += p.y / kDrops;
    }
    f.fallSeconds = Median(falls);
    f.rise = Median(rises);
    f.restSeconds = (step - last) * kStep;
    return f;
}

std::vector<float> ParseScales(const char* text) {
    std::vector<float> out;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p || !(v > 0)) return {};
        out.push_back(v);
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return {};
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<float> scales = {1, 4, 10};
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "--runs=", 7)) {
            runs = std::atoi(argv[i] + 7);
        } else if (!std::strncmp(argv[i], "--scales=", 9)) {
            scales = ParseScales(argv[i] + 9);
        } else {
            std::fprintf(stderr, "usage: box2d_scale [--runs=N] [--scales=1,4,10]\n");
            return 2;
        }
    }
    if (runs < 1 || scales.empty() || scales.front() != 1) {
        std::fprintf(stderr, "box2d_scale: wants --runs of 1 or more and scales that start at 1\n");
        return 2;
    }

    std::printf("The feel: 60 candies dropped into the game's jar, game units\n");
    std::printf("%6s %10s %8s %8s %8s %9s\n", "scale", "fall s", "rise", "top", "mean y", "rest s");
    std::vector<Feel> feels;
    for (float s : scales) {
        const Feel f = DropGame(s);
        feels.push_back(f);
        std::printf("%6g %10.3f %8.4f %8.3f %8.3f %9.2f\n", s, f.fallSeconds, f.rise, f.top,
                    f.meanY, f.restSeconds);
        std::fflush(stdout);
    }
    // The same look and feel: the fall within one step, the rise within 0.01 units, the
    // pile's top and mean height within 5 %.
    auto keepsFeel = [&](size_t i) {
        const Feel& a = feels[0];
        const Feel& b = feels[i];
        return std::fabs(b.fallSeconds - a.fallSeconds) <= kStep + 1e-4f &&
               std::fabs(b.rise - a.rise) <= 0.01f && std::fabs(b.top - a.top) <= 0.05f * a.top &&
               std::fabs(b.meanY - a.meanY) <= 0.05f * a.meanY &&
               std::fabs(b.restSeconds - a.restSeconds) <= 0.25f * a.restSeconds;
    };
    std::printf(
        "(the same feel: the fall within one step, the rise within 0.01, the top and the "
        "mean height within 5 %%, the time to rest within 25 %%)\n");

    std::printf(
        "\nThe step: the bench pile, settled, 1500 steps with a nudge a second; %d runs, "
        "scales in turn\n",
        runs);
    std::printf("%4s %6s %10s %8s %10s %9s %7s\n", "N", "scale", "us/step", "range", "contacts",
                "touching", "awake");
    constexpr int kPiles[] = {40, 200, 400};  // a real jar holds 10 to 40
    std::vector<std::vector<float>> medians(std::size(kPiles), std::vector<float>(scales.size()));
    std::vector<float> contacts400(scales.size());
    for (size_t p = 0; p < std::size(kPiles); ++p) {
        const int n = kPiles[p];
        std::vector<std::vector<StepRun>> all(scales.size());
        for (int r = 0; r < runs; ++r)
            for (size_t i = 0; i < scales.size(); ++i) all[i].push_back(TimePile(n, scales[i]));
        for (size_t i = 0; i < scales.size(); ++i) {
            std::vector<float> us;
            for (const StepRun& x : all[i]) us.push_back(x.usPerStep);
            const StepRun& x = all[i].front();
            const auto [lo, hi] = std::minmax_element(us.begin(), us.end());
            char range[40];
            std::snprintf(range, sizeof range, "%.0f-%.0f", *lo, *hi);
            std::printf("%4d %6g %10.1f %8s %10.0f %9.0f %7.0f\n", n, scales[i], Median(us), range,
                        x.contacts, x.touching, x.awake);
            medians[p][i] = Median(us);
            if (n == 400) contacts400[i] = x.contacts;
        }
        std::fflush(stdout);
    }
    auto ratio = [&](size_t p, size_t i) { return medians[p][i] / medians[p][0]; };
    // The fastest scale on a real jar's pile that keeps the feel.
    size_t best = 0;
    for (size_t i = 1; i < scales.size(); ++i)
        if (keepsFeel(i) && medians[0][i] < medians[0][best]) best = i;
    for (size_t i = 1; i < scales.size(); ++i)
        std::printf(
            "scale %g: step %.3fx at N=40, %.3fx at N=200, %.3fx at N=400, contacts at "
            "N=400 %.2fx; feel %s\n",
            scales[i], ratio(0, i), ratio(1, i), ratio(2, i), contacts400[i] / contacts400[0],
            keepsFeel(i) ? "the same" : "changed");
    std::printf("fastest scale on a real jar's pile that keeps the feel: %g\n", scales[best]);
    // The lines: the scale tried nearest 4 that keeps the feel (else the nearest 4).
    size_t shown = 0;
    auto nearer = [&](size_t i, size_t than) {
        return std::fabs(std::log(scales[i] / 4)) < std::fabs(std::log(scales[than] / 4));
    };
    for (size_t i = 1; i < scales.size(); ++i)
        if (!shown || (keepsFeel(i) && !keepsFeel(shown)) ||
            (keepsFeel(i) == keepsFeel(shown) && nearer(i, shown)))
            shown = i;
    if (!shown) return 0;
    std::printf("at scale %g (Box2D's tolerances / %g), feel %s:\n", scales[shown], scales[shown],
                keepsFeel(shown) ? "the same" : "changed");
    std::printf("box2d_scale_step_ratio_n40=%.3f\n", ratio(0, shown));
    std::printf("box2d_scale_step_ratio_n200=%.3f\n", ratio(1, shown));
    std::printf("box2d_scale_step_ratio_n400=%.3f\n", ratio(2, shown));
    std::printf("box2d_scale_contacts_ratio_n400=%.3f\n", contacts400[shown] / contacts400[0]);
    return 0;
}
