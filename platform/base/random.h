// One seedable generator for the whole game, so a seed replays a game exactly.
#pragma once

#include <cstdint>

class Random {
  public:
    static void Seed(std::uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // 0..1
};
