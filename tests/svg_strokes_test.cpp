// Strokes held to a least width on the screen: the rewriting of a picture's text, and the
// rim it draws when the picture is rasterised small.
#include "platform/host/sdl/svg_strokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace {

// Checks the least stroke width from text to pixels. WithStrokesAtLeast rewrites the SVG source,
// turning the pixels asked for into picture units by dividing by the scale, and SvgUnitsWide
// supplies the width in units that such a scale needs. LoadSizedSvg then draws a real file, where
// the effect is measured in the colour of the rim.
TEST(SvgStrokesTest, AMarkedStrokeWidensOnlyWhereItWouldFallUnderItsLeastWidth) {
    struct Case {
        const char* what;
        std::string svg;
        float pixelsPerUnit;
        std::string expected;
    };
    const std::string head = R"(<svg viewBox="0 0 128 128">)";
    // The width written is data-min-pixels divided by pixelsPerUnit, when that exceeds the
    // stroke's own: 1.5 / 0.5 = 3 against the default 1. A stroke that is wide enough keeps its
    // text exactly, "4" and not "4.000". The order of the two attributes doesn't matter, and a
    // scale of 0 leaves the picture alone, as there is nothing to divide by.
    const Case cases[] = {
        {"drawn small: 2 pixels at a quarter pixel a unit is 8 units",
         head + R"(<rect stroke="#8A6246" data-min-pixels="2" stroke-width="4"/></svg>)", 0.25f,
         head + R"(<rect stroke="#8A6246" data-min-pixels="2" stroke-width="8.000"/></svg>)"},
        {"drawn large: the stroke is already wider",
         head + R"(<rect stroke="#8A6246" data-min-pixels="2" stroke-width="4"/></svg>)", 1.0f,
         head + R"(<rect stroke="#8A6246" data-min-pixels="2" stroke-width="4"/></svg>)"},
        {"not marked: left as drawn", head + R"(<rect stroke="#8A6246" stroke-width="4"/></svg>)",
         0.1f, head + R"(<rect stroke="#8A6246" stroke-width="4"/></svg>)"},
        {"no width of its own (1 unit): one is added, the element still closes",
         head + R"(<circle r="9" stroke="#553627" data-min-pixels="1.5" /></svg>)", 0.5f,
         head +
             R"(<circle r="9" stroke="#553627" data-min-pixels="1.5" stroke-width="3.000" /></svg>)"},
        {"two marked elements, text between them kept",
         head +
             R"(<rect data-min-pixels="1" stroke-width="1"/><g/><rect stroke-width="2" data-min-pixels="1"></rect></svg>)",
         0.25f,
         head +
             R"(<rect data-min-pixels="1" stroke-width="4.000"/><g/><rect stroke-width="4.000" data-min-pixels="1"></rect></svg>)"},
        {"a width that is not a number counts as SVG's 1",
         head + R"(<rect data-min-pixels="2" stroke-width="wide"/></svg>)", 1.0f,
         head + R"(<rect data-min-pixels="2" stroke-width="2.000"/></svg>)"},
        {"no scale known: nothing changes",
         head + R"(<rect data-min-pixels="2" stroke-width="4"/></svg>)", 0.0f,
         head + R"(<rect data-min-pixels="2" stroke-width="4"/></svg>)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithStrokesAtLeast(c.svg, c.pixelsPerUnit), c.expected) << c.what;
}

TEST(SvgStrokesTest, ThePicturesOwnWidthComesFromItsViewBoxElseItsWidth) {
    // The viewBox wins because strokes are measured in its units: this picture is 256 units wide
    // although its width says 512. Commas separate the numbers as well as spaces do, and 0 means
    // the width isn't known.
    EXPECT_EQ(SvgUnitsWide(R"(<svg width="512" viewBox="0 0 256 128">)"), 256);
    EXPECT_EQ(SvgUnitsWide(R"(<svg viewBox="0,0,64,32">)"), 64);
    EXPECT_EQ(SvgUnitsWide(R"(<svg width="96" height="10">)"), 96);
    EXPECT_EQ(SvgUnitsWide(R"(<svg height="10">)"), 0);
    EXPECT_EQ(SvgUnitsWide("not a picture"), 0);
}

// A dark rim on a white tile, drawn at a tenth of its size: marked, some pixel of its side
// is wholly the rim's colour; unmarked, the rim is a faint blend.
TEST(SvgStrokesTest, ARimDrawnSmallKeepsAWholePixelOfItsColour) {
    const std::filesystem::path folder = FreshTempFolder("svg_strokes");
    ASSERT_FALSE(folder.empty());
    auto darkest = [&](const std::string& mark) {
        const std::filesystem::path file = folder / "tile.svg";
        std::ofstream(file)
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200")"
            << R"( viewBox="0 0 200 200"><rect x="0" y="0" width="200" height="200")"
            << R"( fill="#FFFFFF"/><rect x="20" y="20" width="160" height="160")"
            << R"( fill="#FFFFFF" stroke="#000000" stroke-width="4" )" << mark << "/></svg>";
        // 200 units on 20 pixels is a tenth of a pixel a unit. The marked rim needs 2 / 0.1 = 20
        // units, reaching from 10 to 30, which covers pixels 1 and 2 completely. Unmarked it
        // reaches from 18 to 22 and covers a fifth of each, leaving them mostly white.
        SDL_Surface* drawn = LoadSizedSvg(file.string(), 20, 20);
        EXPECT_NE(drawn, nullptr) << SDL_GetError();
        if (!drawn) return 255;
        // Converted to a known layout, whatever format the loader chose. The result is a new
        // surface, so both are freed separately.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA8888, 0);
        SDL_FreeSurface(drawn);
        int least = 255;
        // The middle row, across the left side's rim (at x 2, 0.4 pixels wide as drawn).
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(rgba->pixels) + 10 * rgba->pitch);
        // Red is the top byte of a packed RGBA8888 value, and it is enough for a picture in greys.
        // Six pixels take in the left side of the rim and stay clear of the right.
        for (int x = 0; x < 6; ++x) least = std::min(least, static_cast<int>(row[x] >> 24 & 0xFF));
        SDL_FreeSurface(rgba);
        return least;
    };
    EXPECT_GT(darkest(""), 128);
    EXPECT_LT(darkest(R"(data-min-pixels="2")"), 16);
    std::filesystem::remove_all(folder);
}

}  // namespace
