// splitmix64-seeded xoshiro256** streams.
#include "platform/base/random.h"

#include <array>
#include <cstddef>

namespace {
// Random keeps one generator per purpose in a shared array indexed by the enum value, so kPurposes
// must match the number of enumerators. Random::Seed refills them all and resets runSeed and
// firstGameDealt, which NextGameSeed reads to choose between the run's seed and a draw. Integer
// and float draws both go through Next.
constexpr int kPurposes = 5;
std::array<RandomStream, kPurposes> streams;
std::uint64_t runSeed = 0;
bool firstGameDealt = false;

std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

// A state of all zeros would make xoshiro return 0 forever, so a stream not yet seeded starts from
// nonzero words.
RandomStream::RandomStream()
    : s_{0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1} {}

void RandomStream::Seed(std::uint64_t seed) {
    for (auto& word : s_) {
        seed += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = z ^ (z >> 31);
    }
}

std::uint64_t RandomStream::Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
    // An empty range draws nothing, so the stream does not move.
    if (maxExclusive <= minInclusive) return minInclusive;
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t x;
    // With a span of 10, limit ends in 610, and the six values from there to UINT64_MAX (ending in
    // 615) are drawn again, which leaves only whole groups of ten.
    do {
        x = Next();
    } while (x >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(x % span));
}

float RandomStream::Value() {
    // The top 24 bits give 0 to 16777215; scaling by the largest lets both 0 and 1 come up.
    return static_cast<float>((Next() >> 40) * (1.0 / 16777215.0));
}

float RandomStream::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

std::uint64_t Random::NextGameSeed() {
    if (!firstGameDealt) {
        firstGameDealt = true;
        return runSeed;
    }
    return Of(RandomPurpose::Seeds).Next();
}

void Random::Seed(std::uint64_t seed) {
    runSeed = seed;
    firstGameDealt = false;
    // The game stream keeps the plain seed, as does a run's first game (NextGameSeed).
    for (int k = 0; k < kPurposes; ++k)
        streams[static_cast<std::size_t>(k)].Seed(seed + static_cast<std::uint64_t>(k) *
                                                             0xD1B54A32D192ED03ull);
}

RandomStream& Random::Of(RandomPurpose purpose) {
    return streams[static_cast<std::size_t>(purpose)];
}
