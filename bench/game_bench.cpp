// The whole game frame on the real FreeMode scene (physics, contact handlers, merges and
// their tweens and effects, every component's updates, the HUD) against a plain Box2D
// world holding the same bodies. Board: the seeded pile of N candies, settled for 10
// game seconds; then, while frames are timed, each second a pair of equal candies lands
// side by side on top and merges, as steady play does.
//
// The pile's candies are the bench pile's circles (radius 0.5 × tier scale), so N up to
// 400 fits the jar: the candies' parent is scaled down by the ratio of the two radii,
// which keeps merged candies (tweened to their tier's scale) in proportion too. Pile
// candies carry names no other candy has, so the pile keeps its N instead of merging
// down to a few dozen; they still run every contact through the merge check.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/pile.h"
#include "bench/step_samples.h"
#include "merge/candy_value.h"
#include "merge/collision_detection.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "rules/game_mode.h"
#include "scenes/play_scene.h"

namespace {

constexpr int kSizes[] = {100, 200, 400, 800};
constexpr int kTimedSteps = 500;     // 10 game seconds
constexpr int kDropPeriod = 50;      // one drop per game second
constexpr float kDropHeight = 6.0f;  // above the floor: over the pile, under the wall tops
constexpr int kSettleSteps = static_cast<int>(PileSpec::kSettleSeconds / PileSpec::kStep + 0.5f);
// The game's collider radius at scale 1 (play scene: diameter 3.4, radius 0.484 of it)
// against the bench pile's 0.5.
constexpr float kBoardScale = 0.5f / (PlayLayout::kCandyDiameter * 0.484f);
constexpr float kDegPerRad = 180.0f / std::numbers::pi_v<float>;
constexpr float kCandyFriction = 0.3f;  // the candy templates' circles

struct Drop {
    int value;
    float x;
};

// The k-th drop: a value of the dropper's three and a place across the jar.
Drop DropAt(int k) {
    std::uint64_t z = 0x9E3779B97F4A7C15ull * (k + 1);
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    z ^= z >> 29;
    const int values[] = {2, 4, 8};
    const float x = (static_cast<float>(z % 1000) / 999.0f - 0.5f) * 4.6f;
    return {values[(z >> 20) % 3], x};
}

// What a body looks like to Box2D, read off the game's board.
struct BodyState {
    b2BodyType type;
    b2Vec2 position;
    float angle;
    b2Vec2 velocity;
    float angularVelocity;
    bool awake;
    float radius;
    float mass;
    float friction;
};
struct WallState {
    b2Vec2 center;
    b2Vec2 size;
    float angle;
    float friction;
};

class GameBoard {
  public:
    explicit GameBoard(int n) : host_() {
        RegisterPlayScenes();
        Physics2D::allowSleeping = true;  // as the game plays
        host_.LoadScene(SceneName::FreeMode);
        candies_ = GameObject::Find("AllActiveCircles");
        if (!candies_) return;
        candies_->transform.SetUniformScale(kBoardScale);
        int i = 0;
        for (const PileCircle& c : MakePile(n)) {
            GameObject* candy = Place(c.value, {c.x, PlayLayout::kFloorY + c.y});
            if (candy) candy->name = CandyName(c.value) + "#" + std::to_string(i++);
        }
    }
    bool ok() const { return candies_ != nullptr; }
    void Settle() {
        for (int k = 0; k < kSettleSteps; ++k) Step();
    }
    double AwakeShare() const {
        int awake = 0, all = 0;
        for (const auto& child : candies_->children()) {
            if (auto* body = child->GetComponent<Rigidbody2D>()) {
                awake += body->IsAwake();
                ++all;
            }
        }
        return all ? static_cast<double>(awake) / all : 0;
    }

    void Step() { Engine::Get().Frame(PileSpec::kStep); }
    // Two equal candies just touching, so they merge on their first contact.
    void DropPair(const Drop& d) {
        const float r = DropRadius(d.value);
        Place(d.value, {d.x - r * 0.98f, PlayLayout::kFloorY + kDropHeight});
        Place(d.value, {d.x + r * 0.98f, PlayLayout::kFloorY + kDropHeight});
    }
    int Count() const { return candies_ ? candies_->childCount() : 0; }
    // Candies no longer between the walls and above the floor (there should be none).
    int Escaped() const {
        int out = 0;
        for (const auto& child : candies_->children()) {
            const Vector3 p = child->transform.position();
            out += p.y < PlayLayout::kFloorY - 0.5f ||
                   std::fabs(p.x) > PlayLayout::kContainerWidth * 0.5f + 0.5f;
        }
        return out;
    }

    std::vector<BodyState> Bodies() const {
        std::vector<BodyState> out;
        for (const auto& child : candies_->children()) {
            auto* body = child->GetComponent<Rigidbody2D>();
            auto* circle = child->GetComponent<CircleCollider2D>();
            if (!body || !circle || !circle->HasShapes() ||
                body->bodyType() == RigidbodyType2D::Static)
                continue;
            const Vector3 s = child->transform.lossyScale();
            const Vector2 p = body->position(), v = body->velocity();
            out.push_back(
                {body->bodyType() == RigidbodyType2D::Dynamic ? b2_dynamicBody : b2_kinematicBody,
                 b2Vec2(p.x, p.y), body->rotation() / kDegPerRad, b2Vec2(v.x, v.y),
                 body->angularVelocity() / kDegPerRad, body->IsAwake(),
                 circle->radius * std::max(std::fabs(s.x), std::fabs(s.y)), body->mass(),
                 circle->friction});
        }
        return out;
    }
    static std::vector<WallState> Walls() {
        std::vector<WallState> out;
        for (const char* name : {"Floor", "LeftWall", "RightWall"}) {
            GameObject* o = GameObject::Find(name);
            auto* box = o ? o->GetComponent<BoxCollider2D>() : nullptr;
            if (!box) continue;
            const Vector3 p = o->transform.position(), s = o->transform.lossyScale();
            out.push_back({b2Vec2(p.x, p.y), b2Vec2(box->size.x * s.x, box->size.y * s.y),
                           o->transform.rotation() / kDegPerRad, box->friction});
        }
        return out;
    }
    // A candy's circle on the board: the template's radius at its tier's scale.
    static float DropRadius(int value) {
        return PlayLayout::kCandyDiameter * 0.484f * kBoardScale * PileScaleOf(value);
    }

  private:
    GameObject* Place(int value, Vector2 at) {
        GameObject* candy = PlaceCandy(value, at);
        // Bench candies start high above the line; the overflow watch would end the game.
        if (auto* watch = candy ? candy->GetComponent<CollisionDetection>() : nullptr)
            watch->isInContainer = false;
        return candy;
    }

    HeadlessHost host_;
    GameObject* candies_ = nullptr;
};

// How the plain world is set up: as the game sets up its own, or as Box2D comes.
enum class PlainSettings { Game, Box2dDefaults };

// Plain Box2D holding the bodies the board holds.
class PlainBoard {
  public:
    PlainBoard(const std::vector<BodyState>& bodies, const std::vector<WallState>& walls,
               PlainSettings settings)
        : world_(b2Vec2(0, Physics2D::kGravity)) {
        if (settings == PlainSettings::Game) {
            // Physics2D's own: its sleeping switch, no time-of-impact pass, its iterations.
            world_.SetAllowSleeping(Physics2D::allowSleeping);
            world_.SetContinuousPhysics(Physics2D::continuousCollision);
            velocityIterations_ = Physics2D::velocityIterations;
            positionIterations_ = Physics2D::positionIterations;
        } else {
            // Box2D as it comes: sleeping and the time-of-impact pass on.
            world_.SetAllowSleeping(true);
            world_.SetContinuousPhysics(true);
        }
        for (const WallState& w : walls) {
            b2BodyDef def;
            def.position = w.center;
            def.angle = w.angle;
            b2PolygonShape shape;
            shape.SetAsBox(w.size.x * 0.5f, w.size.y * 0.5f);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = w.friction;
            world_.CreateBody(&def)->CreateFixture(&fd);
        }
        for (const BodyState& b : bodies) Add(b);
    }
    void Settle() {
        for (int k = 0; k < kSettleSteps; ++k) Step();
    }
    double AwakeShare() const {
        int awake = 0, all = 0;
        for (b2Body* b : bodies_) {
            awake += b->IsAwake();
            ++all;
        }
        return all ? static_cast<double>(awake) / all : 0;
    }
    void Add(const BodyState& s) {
        b2BodyDef def;
        def.type = s.type;
        def.position = s.position;
        def.angle = s.angle;
        def.linearVelocity = s.velocity;
        def.angularVelocity = s.angularVelocity;
        def.awake = s.awake;
        def.angularDamping = PileSpec::kAngularDamping;
        b2Body* body = world_.CreateBody(&def);
        bodies_.push_back(body);
        b2CircleShape shape;
        shape.m_radius = s.radius;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1;
        fd.friction = s.friction;
        body->CreateFixture(&fd);
        if (s.type == b2_dynamicBody) {
            b2MassData md;
            body->GetMassData(&md);
            md.I *= s.mass / md.mass;
            md.mass = s.mass;
            body->SetMassData(&md);
        }
    }
    void Step() { world_.Step(PileSpec::kStep, velocityIterations_, positionIterations_); }

  private:
    b2World world_;
    int velocityIterations_ = PileSpec::kVelocityIterations;
    int positionIterations_ = PileSpec::kPositionIterations;
    std::vector<b2Body*> bodies_;
};

void BM_GameFrame(benchmark::State& state) {
    GameBoard board(static_cast<int>(state.range(0)));
    if (!board.ok()) {
        state.SkipWithError("the FreeMode scene has no AllActiveCircles");
        return;
    }
    board.Settle();
    const double candies = board.Count();
    StepSamples samples(kTimedSteps);
    int step = 0;
    double awake = 0;
    for (auto _ : state) {
        if (step % kDropPeriod == 0) board.DropPair(DropAt(step / kDropPeriod));
        state.SetIterationTime(samples.Time([&] { board.Step(); }));
        awake += board.AwakeShare();
        ++step;
    }
    samples.Report(state);
    state.counters["awake"] = awake / kTimedSteps;
    state.counters["candies"] = candies;
    state.counters["candies_end"] = board.Count();
    state.counters["escaped"] = board.Escaped();
}

void PlainBox2d(benchmark::State& state, PlainSettings settings) {
    std::vector<BodyState> bodies;
    std::vector<WallState> walls;
    {
        GameBoard board(static_cast<int>(state.range(0)));
        if (!board.ok()) {
            state.SkipWithError("the FreeMode scene has no AllActiveCircles");
            return;
        }
        bodies = board.Bodies();
        walls = GameBoard::Walls();
    }
    // Built from the pile as placed and settled the same way, so its world has the same
    // history (broad-phase tree, contact list, memory) as the game's.
    PlainBoard plain(bodies, walls, settings);
    plain.Settle();
    StepSamples samples(kTimedSteps);
    int step = 0;
    double awake = 0;
    for (auto _ : state) {
        // The pair's outcome: one candy of twice the value where they met.
        if (step % kDropPeriod == 0) {
            const Drop d = DropAt(step / kDropPeriod);
            const int merged = d.value * 2;
            plain.Add({b2_dynamicBody, b2Vec2(d.x, PlayLayout::kFloorY + kDropHeight), 0,
                       b2Vec2(0, 0), 0, true, GameBoard::DropRadius(merged), PileMassOf(merged),
                       kCandyFriction});
        }
        state.SetIterationTime(samples.Time([&] { plain.Step(); }));
        awake += plain.AwakeShare();
        ++step;
    }
    samples.Report(state);
    state.counters["awake"] = awake / kTimedSteps;
    state.counters["candies"] = static_cast<double>(bodies.size());
}

// The game's step against the same world with the same settings: what the game adds.
void BM_PlainBox2d(benchmark::State& state) {
    PlainBox2d(state, PlainSettings::Game);
}
// Against Box2D as it comes: what the game's choice of settings is worth on top.
void BM_PlainBox2dDefaults(benchmark::State& state) {
    PlainBox2d(state, PlainSettings::Box2dDefaults);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Iterations(kTimedSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_GameFrame)->Apply(Sizes);
BENCHMARK(BM_PlainBox2d)->Apply(Sizes);
BENCHMARK(BM_PlainBox2dDefaults)->Apply(Sizes);

BENCHMARK_MAIN();
