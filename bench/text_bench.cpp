// Laying out text: the time per character of a 100,000-character text over that of a
// 1,000-character one, the same mix of scripts (Latin words, Thai without spaces, Japanese
// phrases, an emoji with its skin tone), wrapped at 600 px at 32 px through the real fonts;
// a linear layout keeps the ratio near 1. Then two texts of a megabyte as the game meets
// them: a language value drawn into a shrinking label, and a saved name on the main menu's
// first frame (built, stepped and drawn at 1080×1920).
// Usage: text_bench [--runs=N]; prints one line a run, then
// text_layout_linear_ratio=X goal=1.5, huge_value_render_ms=X goal=1000 and
// huge_name_first_frame_ms=X goal=1000 (medians over the runs).
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/pref_store.h"
#include "platform/base/text_boundaries.h"
#include "platform/graphics/sprite.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_host.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/main_menu_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    const size_t n = xs.size();
    return n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

const char* const kMix[] = {
    "Drop candies into the jar ",
    "ผู้เล่นต้องวางลูกอมลงในโถ ",
    "キャンディーを落として、",
    "merge two of the same value ",
    "👍🏽 ",
    "ให้ลูกอมสองลูกรวมกัน ",
    "ペアを合体させよう！",
};

// The mix repeated (a run number at each repetition, so no two pieces are the same text)
// up to `characters` characters as a player counts them.
std::string Mixed(size_t characters, int salt) {
    std::string text;
    size_t count = 0;
    for (size_t i = 0; count < characters; ++i) {
        const std::string piece = kMix[i % std::size(kMix)] + std::to_string(salt * 7919 + i) + " ";
        count += TextBoundaries::CharacterCount(piece);
        text += piece;
    }
    return TextBoundaries::TruncateCharacters(text, static_cast<int>(characters));
}

// Nanoseconds per character to measure the text wrapped (a fresh text each time, so the
// library's cache of laid-out texts never answers).
double NsPerCharacter(size_t characters, int salt) {
    const std::string text = Mixed(characters, salt);
    TextStyle style;
    style.pixelSize = 32;
    style.wrap = true;
    int w = 0, h = 0;
    const auto start = Clock::now();
    FontLibrary::Get().Measure(text, style, 600, &w, &h);
    return Ms(start) * 1e6 / static_cast<double>(characters);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    FontLibrary::Get().SetLanguage("English");
    NsPerCharacter(1000, -1);  // fonts opened, break rules loaded

    std::vector<double> ratios, values, names;
    std::string value;
    while (value.size() < (1u << 20)) value += "ลูกอม candy キャンディー ";
    std::string name = "Ana";
    while (name.size() < (1u << 20)) name += "e\u0301\u0301";
    RegisterMainMenuScene();
    for (int run = 0; run < runs; ++run) {
        // Short and long interleaved, several of the short, so a busy moment hits both.
        std::vector<double> shortNs, longNs;
        for (int k = 0; k < 3; ++k) {
            shortNs.push_back(NsPerCharacter(1000, run * 10 + k));
            longNs.push_back(NsPerCharacter(100000, run * 10 + k));
        }
        const double ratio = Median(longNs) / Median(shortNs);
        ratios.push_back(ratio);

        TextStyle label;
        label.pixelSize = 40;
        label.minPixelSize = 20;
        label.wrap = true;
        const std::string fresh = value + std::to_string(run);
        auto start = Clock::now();
        SDL_Surface* s = FontLibrary::Get().Render(fresh, label, 600, 300);
        values.push_back(Ms(start));
        SDL_FreeSurface(s);

        start = Clock::now();
        {
            HeadlessHost host;
            host.prefs().SetString(PrefKey::PlayerName, name + std::to_string(run));
            host.LoadScene("MainMenu");
            host.Frame();
            PixelImage px;
            RenderScenePixels(1080, 1920, px);
        }
        names.push_back(Ms(start));
        std::printf(
            "run %d: %.0f ns/char at 1,000, %.0f at 100,000 (ratio %.2f); 1 MB value drawn in "
            "%.0f ms, 1 MB name's menu frame in %.0f ms\n",
            run + 1, Median(shortNs), Median(longNs), ratio, values.back(), names.back());
    }
    std::printf("text_layout_linear_ratio=%.2f goal=1.5\n", Median(ratios));
    std::printf("huge_value_render_ms=%.0f goal=1000\n", Median(values));
    std::printf("huge_name_first_frame_ms=%.0f goal=1000\n", Median(names));
    return 0;
}
