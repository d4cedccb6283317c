// The game's random numbers: a seed replays its sequence; ranges keep their bounds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/base/random.h"

namespace {

// Reseeding first makes the result depend on the seed alone, whatever was drawn before. Integer,
// unit and float-range draws are mixed, so a replay has to match across all three, 600 values in
// order.
std::vector<float> Draws(std::uint64_t seed) {
    Random::Seed(seed);
    std::vector<float> out;
    for (int i = 0; i < 200; ++i) {
        out.push_back(static_cast<float>(Random::Range(0, 1000)));
        out.push_back(Random::Value());
        out.push_back(Random::Range(-2.0f, 2.0f));
    }
    return out;
}

TEST(EngineRandomTest, SameSeedReplaysTheSameSequence) {
    EXPECT_EQ(Draws(42), Draws(42));
    EXPECT_NE(Draws(42), Draws(43));
}

TEST(EngineRandomTest, IntegerRangeStaysInsideAndHitsEveryValue) {
    struct Row {
        int min, max;
    };
    const Row rows[] = {{0, 1}, {0, 2}, {-3, 4}, {10, 21}, {-100, -90}};
    Random::Seed(7);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.min) + ".." + std::to_string(row.max));
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(row.min, row.max);
            ASSERT_GE(v, row.min);
            ASSERT_LT(v, row.max);
            seen.insert(v);
        }
        // The upper bound is exclusive, so a row has max - min values: {-3, 4} gives -3 to 3,
        // seven of them. With at most 11 values in a row, 2000 draws practically never miss one.
        EXPECT_EQ(static_cast<int>(seen.size()), row.max - row.min);
    }
    // The widest range must not overflow its span.
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(EngineRandomTest, EmptyRangeReturnsItsMinimum) {
    struct Row {
        int min, max;
    };
    // Reversed bounds count as empty too: {5, 2} gives 5, the first argument, not the smaller one.
    for (const Row& row : {Row{5, 5}, Row{5, 2}, Row{-1, -1}, Row{INT_MAX, INT_MIN}}) {
        EXPECT_EQ(Random::Range(row.min, row.max), row.min);
    }
}

TEST(EngineRandomTest, FloatRangeStaysInsideItsBounds) {
    Random::Seed(3);
    for (int i = 0; i < 5000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        // Unlike the integer range, the float draws may return their upper bound, so these checks
        // use LE.
        ASSERT_LE(v, 1.0f);
        const float r = Random::Range(-1.5f, 2.5f);
        ASSERT_GE(r, -1.5f);
        ASSERT_LE(r, 2.5f);
    }
}

}  // namespace
