// The seeded pile of candies that every physics benchmark steps: the same circles, masses
// and starting places for our wrapper, plain Box2D and the JavaScript engines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PileCircle {
    float x = 0, y = 0;  // world units; the container floor's top is y = 0
    int value = 2;
    float scale = 0.2f;   // the candy's object scale on a unit-diameter circle
    float radius = 0.1f;  // 0.5 * scale
    float mass = 1;
};

// An open box: a floor whose top is at y = 0 and two walls whose inner faces are at
// x = -width/2 and x = +width/2, each `thickness` thick.
struct PileContainer {
    float width = 6;
    float height = 60;
    float thickness = 1;
};

struct PileSpec {
    static constexpr float kStep = 0.02f;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;
    static constexpr float kSettleSeconds = 10;
    static constexpr float kFriction = 0.4f;
    static constexpr float kRestitution = 0;
    static constexpr float kAngularDamping = 0.05f;  // what Rigidbody2D gives every body
    static constexpr std::uint64_t kSeed = 20240611;
};

// Candy tiers by value: the object's scale and the body's mass.
float PileScaleOf(int value);
float PileMassOf(int value);

// N circles in the container, laid out on a jittered grid from the floor up so none
// overlap at the start. The same seed gives the same pile on every machine.
std::vector<PileCircle> MakePile(int n, std::uint64_t seed = PileSpec::kSeed);

// The pile as JSON (container, step settings, circles), for the JavaScript benches.
std::string PileJson(const std::vector<PileCircle>& pile, const PileContainer& box);
