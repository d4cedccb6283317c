// The high-contrast pack's neighbouring tiers stay apart for every eye: each tier's candy
// is read from its picture (the colour most of its disc shows), then seen as protanopia,
// deuteranopia and tritanopia see it (Machado, Oliveira and Fernandes 2009, full severity,
// on linear RGB) and in greyscale; two neighbours must stay at least kApart apart in
// CIELAB (ΔE 1976) in every view. The numbers on the candies help as well, but this pack
// is for players who tell tiers apart at a glance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/picture_pixels.h"
#include "scenes/scene_kit.h"

namespace {
using Linear = std::array<double, 3>;
using Lab = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kApart = 20;

double ToLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Linear FromHex(std::uint32_t rgb) {
    return {ToLinear(rgb >> 16 & 0xFF), ToLinear(rgb >> 8 & 0xFF), ToLinear(rgb & 0xFF)};
}

Lab ToLab(const Linear& c) {
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(const Lab& a, const Lab& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

struct View {
    const char* name;
    bool grey;
    Matrix m;
};
const View kViews[] = {
    {"normal vision", false, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     false,
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     false,
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     false,
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
    {"greyscale", true, {}},
};

Lab Seen(const Linear& c, const View& view) {
    if (view.grey) {
        const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        return ToLab({y, y, y});
    }
    Linear out{};
    for (int i = 0; i < 3; ++i) {
        const double v = view.m[i][0] * c[0] + view.m[i][1] * c[1] + view.m[i][2] * c[2];
        out[i] = std::clamp(v, 0.0, 1.0);
    }
    return ToLab(out);
}

// The colour most of the candy's disc shows (its body, not the motif or the rim), from
// the picture as the game draws it.
std::uint32_t BodyColour(const PixelImage& px) {
    std::map<std::uint32_t, int> counts;
    const double cx = px.width / 2.0, cy = px.height / 2.0, r = px.width * 0.42;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r) continue;
            const std::uint32_t p = px.Get(x, y);
            if ((p & 0xFF) < 250) continue;
            ++counts[p >> 8];
        }
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, best = colour;
    return best;
}

// The worst neighbour distance of a row of tier colours over every view, with a line for
// each pair that falls short.
double WorstNeighbours(const std::vector<std::uint32_t>& tiers, std::ostringstream& faults) {
    double worst = 1e9;
    for (const View& view : kViews)
        for (size_t i = 0; i + 1 < tiers.size(); ++i) {
            const double d =
                DeltaE(Seen(FromHex(tiers[i]), view), Seen(FromHex(tiers[i + 1]), view));
            worst = std::min(worst, d);
            if (d < kApart)
                faults << "  " << view.name << ": " << (2 << i) << " and " << (4 << i) << " only "
                       << d << " apart\n";
        }
    return worst;
}

TEST(CandyColourVisionTest, HighContrastNeighboursStayApartForEveryEye) {
    std::vector<std::uint32_t> tiers;
    for (const auto& sprite : Kit::CandyPack("contrast", {1, 1})) {
        const auto px = ReadPicturePixels(*sprite);
        ASSERT_TRUE(px) << sprite->path;
        ASSERT_GT(px->width, 64);
        tiers.push_back(BodyColour(*px));
    }
    ASSERT_EQ(tiers.size(), 10u);
    std::ostringstream faults;
    WorstNeighbours(tiers, faults);
    EXPECT_TRUE(faults.str().empty()) << faults.str();
}

// The measure itself: the pack's former colours, whose 128 and 256 protanopia saw nearly
// alike and whose greyscale neighbours blurred, fall short; a row that alternates dark and
// light passes; a colour is at no distance from itself.
TEST(CandyColourVisionTest, TheMeasureTellsCollapsingNeighboursFromDistinctOnes) {
    std::ostringstream faults;
    EXPECT_LT(WorstNeighbours({0xE4002B, 0xFF7A00, 0xFFD21F, 0x19B24B, 0x00BFB0, 0x1E90FF, 0x3B3FD9,
                               0x9B30D9, 0xFF2D95, 0xFFB000},
                              faults),
              10);
    std::ostringstream none;
    EXPECT_GT(WorstNeighbours({0x202020, 0xF0F0F0, 0x202020}, none), 50);
    EXPECT_TRUE(none.str().empty());
    for (const View& view : kViews)
        EXPECT_NEAR(DeltaE(Seen(FromHex(0x7A0F52), view), Seen(FromHex(0x7A0F52), view)), 0, 1e-12);
}
}  // namespace
