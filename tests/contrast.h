// Colours read back from a rendered picture, and the contrast between two of them as WCAG
// measures it (relative luminance of sRGB), for the tests that check what a player sees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/base/color.h"
#include "platform/scene/game_object.h"

namespace contrast {

struct Rgb {
    double r, g, b;
};

inline Rgb Unpack(std::uint32_t p) {
    return {static_cast<double>(p >> 24 & 0xFF), static_cast<double>(p >> 16 & 0xFF),
            static_cast<double>(p >> 8 & 0xFF)};
}

inline double Luminance(const Rgb& c) {
    auto channel = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double ContrastRatio(const Rgb& a, const Rgb& b) {
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The largest difference of one channel.
inline double Distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

inline Rgb FromColor(const Color& c) {
    return {c.r * 255.0, c.g * 255.0, c.b * 255.0};
}

inline std::string PathOf(const GameObject* o) {
    std::string path = o->name;
    for (const GameObject* p = o->parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
}

inline std::string Hex(const Rgb& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", static_cast<int>(std::lround(c.r)),
                  static_cast<int>(std::lround(c.g)), static_cast<int>(std::lround(c.b)));
    return buffer;
}

}  // namespace contrast
