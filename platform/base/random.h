// Seedable random numbers, in streams split by purpose: the game's own draws (the next
// candy, the challenge's target) never share a stream with a name, a colour or a reward,
// so a seed replays the same game whatever else the run drew before it.
#pragma once

#include <cstdint>

// One xoshiro256** generator: fast, good, and identical on every platform.
class RandomStream {
  public:
    RandomStream();
    void Seed(std::uint64_t seed);
    std::uint64_t Next();
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    float Value();  // 0..1

  private:
    std::uint64_t s_[4];
};

enum class RandomPurpose {
    Game,     // what decides a game: the candies dealt, the challenge's target
    Seeds,    // the seed each new game's stream starts from
    Names,    // proposed player names and pictures
    Effects,  // particles, background colours
    Rewards,  // the reward panel's draws
};

class Random {
  public:
    // Seeds every stream from one seed, each through its own purpose, so a run's seed
    // fixes all of them and no stream's draws move another's.
    static void Seed(std::uint64_t seed);
    static RandomStream& Of(RandomPurpose purpose);
    // The seed of the next game's stream: the run's own seed for its first game (so a
    // seed deals the same first game whatever ran before it), then draws of the seeds
    // stream.
    static std::uint64_t NextGameSeed();

    // The game stream.
    static int Range(int minInclusive, int maxExclusive) {
        return Of(RandomPurpose::Game).Range(minInclusive, maxExclusive);
    }
    static float Range(float minInclusive, float maxInclusive) {
        return Of(RandomPurpose::Game).Range(minInclusive, maxInclusive);
    }
    static float Value() { return Of(RandomPurpose::Game).Value(); }
};
