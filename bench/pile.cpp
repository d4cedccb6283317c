// Builds the seeded benchmark pile. The generator is written out here rather than taken
// from <random> so the pile is the same whatever the standard library.
#include "bench/pile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
};

struct Tier {
    int value;
    float scale;
    float mass;
    int weight;  // how often the dropper hands out this value, in percent
};
// Mostly small candies, as in play: the dropper gives 2, 4 and 8; merges make the rest.
constexpr Tier kTiers[] = {
    {2, 0.2f, 1, 30},   {4, 0.24f, 2, 25}, {8, 0.3f, 3, 25},
    {16, 0.38f, 4, 10}, {32, 0.48f, 5, 6}, {64, 0.6f, 6, 4},
};
constexpr float kCell = 0.62f;  // a little more than the largest diameter
}  // namespace

float PileScaleOf(int value) {
    for (const Tier& t : kTiers) {
        if (t.value == value) return t.scale;
    }
    return kTiers[0].scale;
}

float PileMassOf(int value) {
    for (const Tier& t : kTiers) {
        if (t.value == value) return t.mass;
    }
    return kTiers[0].mass;
}

std::vector<PileCircle> MakePile(int n, std::uint64_t seed) {
    SplitMix64 rng{seed};
    const PileContainer box;
    const int columns = static_cast<int>(box.width / kCell);
    const float left = -columns * kCell * 0.5f;
    std::vector<PileCircle> pile;
    pile.reserve(n);
    for (int i = 0; i < n; ++i) {
        int roll = static_cast<int>(rng.Unit() * 100);
        const Tier* tier = &kTiers[0];
        for (const Tier& t : kTiers) {
            tier = &t;
            if (roll < t.weight) break;
            roll -= t.weight;
        }
        PileCircle c;
        c.value = tier->value;
        c.scale = tier->scale;
        c.radius = 0.5f * tier->scale;
        c.mass = tier->mass;
        const int row = i / columns, column = i % columns;
        const float slack = std::max(0.0f, kCell - 2 * c.radius) * 0.5f;
        c.x = left + (column + 0.5f) * kCell + static_cast<float>((rng.Unit() * 2 - 1) * slack);
        c.y = (row + 0.5f) * kCell + static_cast<float>((rng.Unit() * 2 - 1) * slack);
        pile.push_back(c);
    }
    return pile;
}

std::string PileJson(const std::vector<PileCircle>& pile, const PileContainer& box) {
    nlohmann::json j;
    j["container"] = {{"width", box.width}, {"height", box.height}, {"thickness", box.thickness}};
    j["step"] = PileSpec::kStep;
    j["velocityIterations"] = PileSpec::kVelocityIterations;
    j["positionIterations"] = PileSpec::kPositionIterations;
    j["settleSeconds"] = PileSpec::kSettleSeconds;
    j["gravity"] = -9.81;
    j["friction"] = PileSpec::kFriction;
    j["restitution"] = PileSpec::kRestitution;
    j["angularDamping"] = PileSpec::kAngularDamping;
    j["circles"] = nlohmann::json::array();
    for (const PileCircle& c : pile) {
        j["circles"].push_back(
            {{"x", c.x}, {"y", c.y}, {"value", c.value}, {"radius", c.radius}, {"mass", c.mass}});
    }
    return j.dump(1);
}
