// Colours read back from a rendered picture, and the contrast between two of them as WCAG
// measures it (relative luminance of sRGB), for the tests that check what a player sees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "localization/localization_manager.h"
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

// A window shape and a language the panels are drawn and measured in: the default window
// (where the small captions are smallest in pixels), a phone upright (390×844 at three
// device pixels a point), a small landscape window (the 9:16 frame at its smallest, thin
// rims under a pixel); each in Latin, Cyrillic, Japanese and Thai script, whose letters
// ink differently.
struct Window {
    const char* name;  // the test's name
    int width, height;
    const char* language;  // a file of resources/Localization
};
inline constexpr Window kWindows[] = {
    {"DefaultEnglish", 540, 960, "English"},     {"PhoneEnglish", 1170, 2532, "English"},
    {"LandscapeEnglish", 960, 540, "English"},   {"DefaultRussian", 540, 960, "Russian"},
    {"PhoneRussian", 1170, 2532, "Russian"},     {"LandscapeRussian", 960, 540, "Russian"},
    {"DefaultJapanese", 540, 960, "Japanese"},   {"PhoneJapanese", 1170, 2532, "Japanese"},
    {"LandscapeJapanese", 960, 540, "Japanese"}, {"DefaultThai", 540, 960, "Thailand"},
    {"PhoneThai", 1170, 2532, "Thailand"},       {"LandscapeThai", 960, 540, "Thailand"},
};

// How a failing test names its window.
inline void PrintTo(const Window& w, std::ostream* out) {
    *out << w.width << "x" << w.height << " in " << w.language;
}

// The language's place in the game's table (what the settings save beside its name); -1
// when the game has no such language.
inline int LanguageIndex(const std::string& language) {
    const auto& codes = LocalizationManager::LanguageCodes;
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i].name == language) return static_cast<int>(i);
    return -1;
}

}  // namespace contrast
