// The font layer: every shipped script is covered and drawn, colours, wrapping, alignment,
// outline and shared baselines come out right, and bad text never crashes it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/sdl/font_faces.h"
#include "platform/host/sdl/font_library.h"
#include "tests/temp_folder.h"

namespace {

// Drives the shared font library through its public calls and judges the result by counting pixels
// or finding the bounds of the ink. A test usually picks a language, renders text into a surface
// of a given size and inspects that surface, which the caller must free. Measure and
// FittedPixelSize are checked beside the drawing, so that reported sizes agree with what appears.
// The pixel helpers read 32-bit ARGB values directly and depend on surfaces having that format.
// The language is state kept by the library between tests, so the fixture restores it after each
// one.
struct ScriptSample {
    const char* name;
    const char* language;  // for the CJK face
    const char* text;
};

// Each text must be covered completely by the available fonts, punctuation included, so a new
// character here is also a demand on the fonts. The language is set before drawing because it
// decides the face for shared Han characters.
const ScriptSample kSamples[] = {
    {"Latin", "English", "Drop & merge: 0123456789 — “Quick” fox, Ærø, naïve café"},
    {"French", "French", "À bientôt ! Œuvre déjà reçue, où est l’été ? Ÿ « ça »"},
    {"German", "German", "Größe ändern – Straße, Übung, ẞ"},
    {"Spanish", "Spanish", "¿Jugar otra vez? ¡Sí! Año, pingüino"},
    {"Portuguese", "Portuguese", "Pontuação máxima, você, avô, à"},
    {"Italian", "Italian", "Città, perché, più, però"},
    {"Dutch", "Dutch", "Ĳsbeer, coördinatie, één"},
    {"Indonesian", "Indonesian", "Jatuhkan permen dan gabungkan!"},
    {"Turkish", "Turkish", "Şekerleri birleştir: ğ ı İ ş ç ö ü Ğ Ş"},
    {"Polish", "Polish", "Zażółć gęślą jaźń: ą ć ę ł ń ó ś ź ż Ł"},
    {"Vietnamese", "Vietnamese", "Tiếng Việt: Ễ ệ ổ ừ ỹ ặ Đường phố, điểm cao nhất"},
    {"Greek", "Greek", "Καλημέρα κόσμε, ΆΈΉΊΌΎΏ ϊ ΰ"},
    {"Cyrillic", "Russian", "Съешь же ещё этих мягких булок, Ёё Її Ґґ"},
    {"Korean", "Korean", "최고 점수 1024점! 다시 시작할까요?"},
    {"Japanese", "Japanese", "ゲームを始めよう！カタカナ、漢字「最高得点」ー"},
    {"ChineseSimplified", "ChineseSimplified", "最高分：你好，世界！游戏开始…"},
    {"ChineseTraditional", "ChineseTraditional", "最高分：你好，世界！遊戲開始，繼續"},
    {"Thai", "Thai", "สวัสดีครับ ผู้เล่น กิ่ง ปั้น น้ำ ที่นี่ คะแนนสูงสุด"},
};

// Counts the pixels of a surface that pass `keep`, given their 8-bit channels.
int CountPixels(SDL_Surface* s, const std::function<bool(int r, int g, int b, int a)>& keep) {
    int count = 0;
    for (int y = 0; y < s->h; ++y) {
        // Rows are found through pitch, which counts bytes and may exceed w * 4, so the step is
        // taken on a byte pointer before the cast.
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = row[x];
            // Alpha sits in the top byte, then red, green and blue: 0xFF0000FF is opaque blue.
            if (keep((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24)) ++count;
        }
    }
    return count;
}

int OpaquePixels(SDL_Surface* s) {
    // Leaves out the soft edges, so faint smoothing alone cannot pass for drawn text.
    return CountPixels(s, [](int, int, int, int a) { return a >= 200; });
}

// Starts inside out, so the first accepted pixel sets all four sides through min and max. The
// sides are inclusive, and right stays -1 if no pixel was accepted.
struct InkBounds {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Bounds of pixels with alpha >= 128 that pass `keep`, within columns [x0, x1).
InkBounds Ink(SDL_Surface* s, int x0 = 0, int x1 = INT_MAX,
              const std::function<bool(int r, int g, int b)>& keep = nullptr) {
    InkBounds box;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        // Clamps the columns to the surface, so the default INT_MAX means the full width and a
        // negative start is harmless.
        for (int x = std::max(0, x0); x < std::min(s->w, x1); ++x) {
            const Uint32 p = row[x];
            if ((p >> 24) < 128) continue;
            if (keep && !keep((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

std::string CodePoints(const std::u32string& cps) {
    std::string out;
    for (char32_t c : cps) {
        // Large enough for any 32-bit value: "U+", eight hex digits, a space and the terminator
        // take 12 bytes.
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// Top left and without wrapping, so the text starts at the box's corner and a measured width can
// be used as a column in the rendered surface.
TextStyle Plain(int size = 40) {
    TextStyle style;
    style.pixelSize = size;
    style.alignH = TextAlignH::Left;
    style.alignV = TextAlignV::Top;
    style.wrap = false;
    return style;
}

class FontLibraryTest : public ::testing::Test {
  protected:
    // The library is one shared object that outlives the fixture, so a language left set here
    // would change the faces used by later tests.
    void TearDown() override { fonts.SetLanguage("English"); }
    FontLibrary& fonts = FontLibrary::Get();
};

TEST_F(FontLibraryTest, EveryScriptIsCoveredAndDrawn) {
    for (const ScriptSample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        fonts.SetLanguage(sample.language);
        const std::u32string missing = fonts.MissingGlyphs(sample.text);
        EXPECT_TRUE(missing.empty()) << "missing: " << CodePoints(missing);

        SDL_Surface* s = fonts.Render(sample.text, Plain(32), 1400, 80);
        // Stops the test here, because the lines below dereference the surface.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 1400);
        EXPECT_EQ(s->h, 80);
        // CountPixels and Ink decode pixels in this layout; in another format their channel tests
        // would mean nothing.
        EXPECT_EQ(s->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
        EXPECT_GT(OpaquePixels(s), 300);
        SDL_FreeSurface(s);
    }
}

TEST_F(FontLibraryTest, MissingGlyphsReportsWhatNoFontHas) {
    // U+0378 is unassigned, so no font can have it; it is reported once however often it shows.
    EXPECT_EQ(fonts.MissingGlyphs("a\u0378b\u0378c"), U"\u0378");
    // Line breaks, tabs and zero-width spaces draw nothing, so they must not be reported as
    // missing.
    EXPECT_EQ(fonts.MissingGlyphs("line\nbreak\tand\u200Bzero width"), U"");
}

TEST_F(FontLibraryTest, RegionPicksTheFaceOfTheLanguage) {
    // 直 is drawn differently in Japanese and Chinese faces.
    const auto draw = [&](const char* language) {
        fonts.SetLanguage(language);
        SDL_Surface* s = fonts.Render("直", Plain(64), 100, 100);
        std::vector<Uint32> pixels;
        for (int y = 0; y < s->h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            // Copies only the w visible pixels of a row, which keeps any padding bytes out of the
            // comparison.
            pixels.insert(pixels.end(), row, row + s->w);
        }
        SDL_FreeSurface(s);
        return pixels;
    };
    const std::vector<Uint32> japanese = draw("Japanese");
    EXPECT_NE(japanese, draw("ChineseSimplified"));
    // Drawing Japanese again after Chinese must give identical pixels. This shows that the switch
    // works in both directions and that the difference above comes from the face, not from
    // unstable rendering.
    EXPECT_EQ(japanese, draw("Japanese"));
}

TEST_F(FontLibraryTest, ColouredRunsShowTheirColour) {
    struct Case {
        const char* language;
        const char* text;
    };
    // Covers six-digit and three-digit colours, and scripts beyond Latin, where runs may come from
    // different fonts.
    const Case cases[] = {
        {"English", "plain <color=#FF0000>RED</color> plain <color=#00F>BLUE</color>"},
        {"Korean", "점수 <color=#FF0000>최고</color> <color=#0000FF>다시</color>"},
        {"Thai", "คะแนน <color=#FF0000>สูงสุด</color> <color=#0000FF>ที่นี่</color>"},
    };
    const auto red = [](int r, int g, int b, int a) {
        return a > 200 && r > 230 && g < 30 && b < 30;
    };
    const auto blue = [](int r, int g, int b, int a) {
        return a > 200 && b > 230 && r < 30 && g < 30;
    };
    const auto white = [](int r, int g, int b, int a) {
        return a > 200 && r > 230 && g > 230 && b > 230;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fonts.SetLanguage(c.language);
        SDL_Surface* s = fonts.Render(c.text, Plain(40), 1200, 80);
        EXPECT_GT(CountPixels(s, red), 50);
        EXPECT_GT(CountPixels(s, blue), 50);
        // Untagged text must stay white, so a colour may not leak out of its tags.
        EXPECT_GT(CountPixels(s, white), 50);
        SDL_FreeSurface(s);
    }

    // Soft edges keep the text's colour (straight alpha): a grey fringe would show as a dark
    // halo once the texture is blended over the game.
    SDL_Surface* edges = fonts.Render("Soft edges", Plain(40), 400, 80);
    // Makes sure soft pixels exist at all; without them the next check would pass with nothing to
    // look at.
    EXPECT_GT(CountPixels(edges, [](int, int, int, int a) { return a > 0 && a < 128; }), 50);
    // With premultiplied alpha, a white edge pixel at alpha 64 would be stored as about (64, 64,
    // 64) and be counted here. Straight alpha keeps it at 255 in each channel.
    EXPECT_EQ(CountPixels(edges, [](int r, int g, int b,
                                    int a) { return a > 0 && (r < 250 || g < 250 || b < 250); }),
              0);
    SDL_FreeSurface(edges);

    // Without rich text the tags are letters to draw.
    TextStyle literal = Plain(40);
    literal.richText = false;
    int richW = 0, literalW = 0, h = 0;
    fonts.Measure("<color=#F00>x</color>", Plain(40), 0, &richW, &h);
    fonts.Measure("<color=#F00>x</color>", literal, 0, &literalW, &h);
    // With rich text only the x takes up width, while the literal string has 21 characters to
    // draw. A factor of five leaves ample room for narrow letters.
    EXPECT_GT(literalW, richW * 5);
    SDL_Surface* s = fonts.Render("<color=#F00>x</color>", literal, 800, 80);
    EXPECT_EQ(CountPixels(s, red), 0);
    SDL_FreeSurface(s);
}

TEST_F(FontLibraryTest, WrapsAtWordsAndInsideScriptsWithoutSpaces) {
    TextStyle style = Plain(32);
    style.wrap = true;
    int lineW = 0, lineH = 0;
    // The width of 0 sets no limit to wrap at, so this gives the size of a single line for the
    // comparisons below.
    fonts.Measure("Drop", style, 0, &lineW, &lineH);
    ASSERT_GT(lineH, 0);

    struct Case {
        const char* language;
        const char* text;
        int boxW;
    };
    const Case cases[] = {
        {"English", "Drop candies into the jar and merge two of the same value into one", 300},
        {"English", "Supercalifragilisticexpialidociousnessandmore", 200},  // one long word
        {"Thai", "ผู้เล่นต้องวางลูกอมลงในโถให้ลูกอมสองลูกที่มีค่าเท่ากันรวมกันเป็นลูกเดียว", 300},
        {"Japanese", "同じ数字のキャンディーがぶつかると、ひとつに合体します", 300},
        {"ChineseSimplified", "两个相同数字的糖果碰到一起会合并成一个两倍的糖果", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fonts.SetLanguage(c.language);
        int oneW = 0, oneH = 0, w = 0, h = 0;
        TextStyle single = style;
        single.wrap = false;
        fonts.Measure(c.text, single, c.boxW, &oneW, &oneH);
        fonts.Measure(c.text, style, c.boxW, &w, &h);
        // Confirms that the text really needs wrapping in this box; otherwise the two checks below
        // would prove little.
        EXPECT_GT(oneW, c.boxW);
        EXPECT_LE(w, c.boxW);
        // More than one and a half lines means at least two: with a line height of 40, the result
        // must be above 60. Leaving slack avoids relying on the exact line spacing.
        EXPECT_GT(h, oneH * 3 / 2);
    }

    // The break falls at the space, and the line measures what it shows.
    fonts.SetLanguage("English");
    int firstW = 0, h = 0, w = 0;
    fonts.Measure("alpha beta", style, 0, &firstW, &h);
    // The box has 10 pixels to spare after "alpha beta", too few for "gamma", so the break must
    // come at the second space. The width must equal the first line's, which means the space at
    // the break is not counted.
    fonts.Measure("alpha beta gamma", style, firstW + 10, &w, &h);
    EXPECT_EQ(w, firstW);
    EXPECT_GT(h, lineH);

    // Hard line breaks count whether or not wrapping is on.
    int twoH = 0;
    // Plain turns wrapping off, so the second line can only come from the newline. The width stays
    // that of one "Drop" because the widest line counts, not the sum.
    fonts.Measure("Drop\nDrop", Plain(32), 0, &w, &twoH);
    EXPECT_EQ(w, lineW);
    EXPECT_GT(twoH, lineH * 3 / 2);
}

TEST_F(FontLibraryTest, AlignsInsideTheBox) {
    struct Case {
        TextAlignH h;
        TextAlignV v;
        float x;  // expected centre of the ink, as a fraction of the box
        float y;
    };
    const Case cases[] = {
        {TextAlignH::Left, TextAlignV::Top, 0.05f, 0.1f},
        {TextAlignH::Center, TextAlignV::Middle, 0.5f, 0.5f},
        {TextAlignH::Right, TextAlignV::Bottom, 0.95f, 0.9f},
    };
    for (const Case& c : cases) {
        TextStyle style = Plain(40);
        style.alignH = c.h;
        style.alignV = c.v;
        SDL_Surface* s = fonts.Render("XX", style, 800, 400);
        const InkBounds ink = Ink(s);
        ASSERT_FALSE(ink.Empty());
        // The midpoint of the ink divided by the box width; dividing by 2.0f first keeps the
        // fraction that integer division would drop. The tolerance of 0.06 is 48 pixels of 800
        // across and 24 of 400 down, which absorbs glyph size and side bearings but still tells
        // the three alignments apart.
        const float cx = (ink.left + ink.right) / 2.0f / s->w;
        const float cy = (ink.top + ink.bottom) / 2.0f / s->h;
        EXPECT_NEAR(cx, c.x, 0.06f) << static_cast<int>(c.h);
        EXPECT_NEAR(cy, c.y, 0.06f) << static_cast<int>(c.v);
        SDL_FreeSurface(s);
    }
}

TEST_F(FontLibraryTest, OutlineSurroundsTheFillEvenly) {
    TextStyle style = Plain(64);
    style.alignH = TextAlignH::Center;
    style.alignV = TextAlignV::Middle;
    style.outlinePixels = 4;
    style.outlineColor = Color::Black();
    SDL_Surface* s = fonts.Render("1024", style, 400, 150);
    const InkBounds all = Ink(s);
    // The outline is black and the text white, so brightness separates the fill from the whole
    // shape. Both boxes use the same alpha limit.
    const InkBounds fill =
        Ink(s, 0, INT_MAX, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    ASSERT_FALSE(fill.Empty());
    // On each side the gap between the two boxes is the outline's width. One pixel of slack allows
    // for smoothed edges falling on either side of the limits.
    EXPECT_NEAR(fill.left - all.left, 4, 1);
    EXPECT_NEAR(all.right - fill.right, 4, 1);
    EXPECT_NEAR(fill.top - all.top, 4, 1);
    EXPECT_NEAR(all.bottom - fill.bottom, 4, 1);
    SDL_FreeSurface(s);

    int plainW = 0, plainH = 0, w = 0, h = 0;
    fonts.Measure("1024", Plain(64), 0, &plainW, &plainH);
    fonts.Measure("1024", style, 0, &w, &h);
    // Four outline pixels on both sides add 8 to the width, and likewise to the height.
    EXPECT_EQ(w, plainW + 8);
    EXPECT_EQ(h, plainH + 8);
}

// A long session meets many sizes (labels shrinking to fit, numbers growing): the fonts
// opened for them are closed again once unused, so only a few dozen stay open, and a text
// drawn after a flood of other sizes is the same picture as before it.
TEST_F(FontLibraryTest, FontsOfSizesNoLongerUsedAreClosed) {
    const auto pixels = [](SDL_Surface* s) {
        std::vector<Uint32> out(static_cast<const Uint32*>(s->pixels),
                                static_cast<const Uint32*>(s->pixels) + s->w * s->h);
        SDL_FreeSurface(s);
        return out;
    };
    TextStyle outlined = Plain(40);
    outlined.outlinePixels = 3;
    outlined.outlineColor = Color::Black();
    const std::vector<Uint32> before = pixels(fonts.Render("Score 1024", outlined, 400, 80));
    for (int size = 8; size < 208; ++size) {
        SDL_Surface* s = fonts.Render("Score 1024 ก 直", Plain(size), 900, 300);
        ASSERT_NE(s, nullptr);
        SDL_FreeSurface(s);
        EXPECT_LE(fonts.OpenFonts(), 48u + 8u) << "at " << size << " px";
    }
    int w = 0, h = 0;
    fonts.Measure("Score", Plain(20), 0, &w, &h);  // a look-up between texts closes
    EXPECT_LE(fonts.OpenFonts(), 48u);
    EXPECT_EQ(pixels(fonts.Render("Score 1024", outlined, 400, 80)), before);
}

// Runs of different fonts share one baseline, also when a tall stack of Vietnamese marks makes
// SDL_ttf grow its surface above the line.
TEST_F(FontLibraryTest, FontsShareOneBaseline) {
    struct Case {
        const char* latin;  // drawn with the Latin font
        const char* other;  // starts with a glyph that sits on the baseline in another font
    };
    const Case cases[] = {
        {"H", "ท"},   // Thai font, much larger ascent
        {"ỄH", "ท"},  // the Latin run overflows its font's box at the top
        {"H", "ทิ้ง"},  // the Thai run carries stacked marks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.latin) + c.other);
        const std::string text = std::string(c.latin) + c.other;
        int latinW = 0, h = 0;
        // The first part is measured alone, so latinW is also the column where the second part
        // begins in the combined, left-aligned drawing.
        fonts.Measure(c.latin, Plain(48), 0, &latinW, &h);
        int otherW = 0;
        fonts.Measure(c.other, Plain(48), 0, &otherW, &h);
        SDL_Surface* s = fonts.Render(text, Plain(48), 600, 200);
        // The last column of the Latin part holds the bottom of H; the first Thai consonant
        // stands on the baseline.
        const InkBounds latin = Ink(s, latinW - 12, latinW);
        // Only the first 20 columns of the second part, so that the strip stays on its first
        // consonant.
        const InkBounds other = Ink(s, latinW, latinW + 20);
        ASSERT_FALSE(latin.Empty());
        ASSERT_FALSE(other.Empty());
        // Both strips end at the baseline, so their lowest rows must agree within one pixel of
        // smoothing, whatever the ascents of the two fonts.
        EXPECT_NEAR(latin.bottom, other.bottom, 1);
        SDL_FreeSurface(s);
    }
}

TEST_F(FontLibraryTest, BadTextNeverCrashes) {
    // Covers truncated, overlong, surrogate and out-of-range UTF-8, marks without a base,
    // invisible characters and an unclosed tag. The string with an embedded NUL is given its
    // length of 10, since building it from the bare literal would stop at the NUL.
    const std::string cases[] = {
        "\xFF",
        "abc\xC3",
        "\xE2\x82 cut",
        "\xF0\x9F\x98",
        "\xED\xA0\x80 surrogate",
        "\xC0\xAF overlong",
        "\xF4\x90\x80\x80 too large",
        std::string("nul\0inside", 10),
        "\u0301\u0E49 marks with no base",
        "\n\n\n",
        "\u200B\u200D\uFEFF",
        "<color=#F00",
        "\xE0\xB8",  // Thai lead bytes cut short
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TextStyle style;
        // An outline sends the bad text through the outline drawing as well as the fill.
        style.outlinePixels = 2;
        SDL_Surface* s = fonts.Render(text, style, 300, 60);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 300);
        EXPECT_EQ(s->h, 60);
        SDL_FreeSurface(s);
        // Starts below zero, so the checks fail if Measure returns without writing its results.
        int w = -1, h = -1;
        fonts.Measure(text, style, 100, &w, &h);
        EXPECT_GE(w, 0);
        EXPECT_GE(h, 0);
        // Malformed bytes are not characters that a font could lack, so they must not appear in
        // the report.
        EXPECT_TRUE(fonts.MissingGlyphs(text).empty()) << CodePoints(fonts.MissingGlyphs(text));
    }
    // A broken byte shows as a replacement mark rather than vanishing.
    SDL_Surface* s = fonts.Render("\xFF", Plain(40), 100, 60);
    // Counts solid pixels because a surface of the right size could still be blank.
    EXPECT_GT(OpaquePixels(s), 20);
    SDL_FreeSurface(s);
}

TEST_F(FontLibraryTest, EmptyTextGivesAClearSurface) {
    SDL_Surface* s = fonts.Render("", TextStyle(), 64, 32);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 64);
    EXPECT_EQ(s->h, 32);
    // Any alpha above 0 would count, so the surface must be fully transparent and not merely
    // faint.
    EXPECT_EQ(CountPixels(s, [](int, int, int, int a) { return a > 0; }), 0);
    SDL_FreeSurface(s);

    int w = -1, h = -1;
    fonts.Measure("", TextStyle(), 100, &w, &h);
    // Empty text has no line at all, so even its height is 0, not the height of one line.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    s = fonts.Render("text", TextStyle(), 0, -5);  // a collapsed box still gives a surface
    ASSERT_NE(s, nullptr);
    // Each side is raised to at least 1, for zero and for negative sizes alike.
    EXPECT_EQ(s->w, 1);
    EXPECT_EQ(s->h, 1);
    SDL_FreeSurface(s);
}

TEST_F(FontLibraryTest, ClearReopensFontsOnDemand) {
    SDL_Surface* before = fonts.Render("Ω 가 ก", Plain(40), 300, 60);
    // The first surface is read again further down, so it must stay valid after the fonts behind
    // it are closed. Its pixels belong to the caller.
    fonts.Clear();
    SDL_Surface* after = fonts.Render("Ω 가 ก", Plain(40), 300, 60);
    EXPECT_GT(OpaquePixels(after), 100);
    // Three scripts are drawn, so reopening has to restore the fallback choice for each one to
    // give the same count of solid pixels.
    EXPECT_EQ(OpaquePixels(after), OpaquePixels(before));
    SDL_FreeSurface(before);
    SDL_FreeSurface(after);
}

TEST_F(FontLibraryTest, ATextTooBigForItsBoxShrinksToTheLargestSizeThatFits) {
    struct Case {
        const char* what;
        const char* text;
        bool wrap;
        // A minSize of 0 turns shrinking off, so such a text keeps its size even when it does not
        // fit.
        int boxW, boxH, minSize;
        // The two outcomes are independent: a text may shrink as far as it is allowed and still
        // not fit, as it does with a least size of 30.
        bool shrinks, fits;
    };
    const Case cases[] = {
        {"fits as it is", "Short", false, 400, 80, 20, false, true},
        {"one line too wide", "Настройки звука и музыки", false, 300, 80, 10, true, true},
        {"a word wider than a wrapped line", "Geluidseffecten", true, 200, 120, 10, true, true},
        {"too many wrapped lines", "Toca cualquier caramelo para sacarlo del frasco.", true, 420,
         60, 10, true, true},
        {"too big even at the least size", "Ελληνικά Ελληνικά Ελληνικά Ελληνικά", false, 100, 60,
         30, true, false},
        {"never shrinks without a least size", "Ελληνικά Ελληνικά Ελληνικά", false, 100, 60, 0,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextStyle style = Plain(40);
        style.wrap = c.wrap;
        style.minPixelSize = c.minSize;
        // Starts as the opposite of the expected answer, so the check fails if the call leaves it
        // untouched.
        bool fits = !c.fits;
        const int size = fonts.FittedPixelSize(c.text, style, c.boxW, c.boxH, &fits);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(size < 40, c.shrinks) << size;
        if (c.minSize > 0) {
            EXPECT_GE(size, c.minSize);
        }
        // A text that does not fit has no box to satisfy, so only its size and flag are checked.
        if (!c.fits) continue;
        int w = 0, h = 0;
        TextStyle at = style;
        at.pixelSize = size;
        // Measures again at the returned size, with the same wrapping, to confirm the claimed fit
        // by a separate call.
        fonts.Measure(c.text, at, c.boxW, &w, &h);
        EXPECT_LE(w, c.boxW);
        EXPECT_LE(h, c.boxH);
        // An unshrunk text already has the full requested size, so a larger one was never a
        // candidate.
        if (!c.shrinks) continue;
        // The largest that fits: one pixel more does not.
        TextStyle bigger = style;
        // Setting both sizes to the same value leaves only one size to try. If 31 was chosen, this
        // asks whether 32 fits and cannot fall back to 31.
        bigger.pixelSize = bigger.minPixelSize = size + 1;
        bool biggerFits = true;
        fonts.FittedPixelSize(c.text, bigger, c.boxW, c.boxH, &biggerFits);
        EXPECT_FALSE(biggerFits);
    }
}

// Where lines break moves with the size, so a size can miss a box that a larger one fits.
// Over a sweep of boxes, the fitting never gives up while some size in its range fits, and
// what it answers fits.
TEST_F(FontLibraryTest, TheFittingGivesUpOnlyWhenNoSizeInItsRangeFits) {
    const char* const texts[] = {
        "In free play the three wells below are your stock: each shows its candy, its value and "
        "how many are left. The game also ends when the stock runs out.",
        "Tap where the candy should fall. Two equal candies that touch merge into one of twice "
        "the value.",
    };
    constexpr int kLargest = 44, kSmallest = 11;
    int gaveUp = 0;
    for (const char* text : texts) {
        for (int boxW = 300; boxW <= 420; boxW += 3) {
            for (int boxH = 20; boxH <= 140; boxH += 30) {
                SCOPED_TRACE(std::to_string(boxW) + " x " + std::to_string(boxH));
                TextStyle style = Plain(kLargest);
                style.wrap = true;
                style.minPixelSize = kSmallest;
                bool fits = false;
                const int size = fonts.FittedPixelSize(text, style, boxW, boxH, &fits);
                auto fitsAt = [&](int px) {
                    TextStyle at = Plain(px);
                    at.wrap = true;
                    bool ok = false;
                    fonts.FittedPixelSize(text, at, boxW, boxH, &ok);
                    return ok;
                };
                if (fits) {
                    EXPECT_TRUE(fitsAt(size)) << size;
                    continue;
                }
                ++gaveUp;
                for (int px = kSmallest; px <= kLargest; ++px) EXPECT_FALSE(fitsAt(px)) << px;
            }
        }
    }
    EXPECT_GT(gaveUp, 0);  // the sweep reaches boxes too small for any size
}

TEST_F(FontLibraryTest, ShrunkTextIsDrawnWholeInsideItsBox) {
    const char* text = "Ρυθμίσεις ήχου και μουσικής";
    TextStyle style = Plain(40);
    style.alignH = TextAlignH::Center;
    style.alignV = TextAlignV::Middle;
    // Drawn before the least size is set, so this text keeps its 40 pixels and runs past the box.
    // It shows that the same text and box really do overflow.
    SDL_Surface* clipped = fonts.Render(text, style, 300, 70);
    style.minPixelSize = 12;
    SDL_Surface* shrunk = fonts.Render(text, style, 300, 70);
    const InkBounds cut = Ink(clipped), whole = Ink(shrunk);
    EXPECT_TRUE(cut.left <= 1 && cut.right >= 298);  // cut off at both sides when centred
    // Columns run from 0 to 299 and rows from 0 to 69, so these limits require clear space on all
    // four sides. Ink touching an edge could mean that a glyph was cut there.
    EXPECT_GT(whole.left, 1);
    EXPECT_LT(whole.right, 298);
    EXPECT_GT(whole.top, 0);
    EXPECT_LT(whole.bottom, 69);
    SDL_FreeSurface(clipped);
    SDL_FreeSurface(shrunk);
}

// Faces offered for fetching on demand (the browser's CJK faces). U+0378 is unassigned, so
// no installed font has it: an offered face that claims it is the one the library must ask
// for.
class OfferedFacesTest : public ::testing::Test {
  protected:
    void TearDown() override {
        fonts.OfferFaces("");
        fonts.SetLanguage("English");
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    // Pixels at a third of full strength: the placeholder bar is drawn at a third of the
    // colour (a glyph's soft edges pass through that only here and there).
    static int SoftPixels(SDL_Surface* s) {
        return CountPixels(s, [](int, int, int, int a) { return a >= 80 && a <= 90; });
    }
    FontLibrary& fonts = FontLibrary::Get();
    std::filesystem::path folder;
};

TEST_F(OfferedFacesTest, AFaceIsAskedForOnceAndItsCharactersWaitAsAPlaceholder) {
    ASSERT_EQ(fonts.OfferFaces("far.otf\tFar Face\t370-377 378-379\n"), 1);
    const TextStyle style = Plain(40);
    int w = 0, h = 0;
    fonts.Measure("a\u0378\u0378b", style, 0, &w, &h);
    EXPECT_EQ(fonts.TakeWantedFaces(), std::vector<std::string>{"far.otf"});
    int plainW = 0;
    fonts.Measure("ab", style, 0, &plainW, &h);
    EXPECT_GE(w - plainW, 2 * 40 - 2);                     // each waiting character an em wide
    EXPECT_EQ(fonts.MissingGlyphs("a\u0378"), U"\u0378");  // not drawn yet
    SDL_Surface* waiting = fonts.Render("a\u0378\u0378b", style, w + 4, 60);
    ASSERT_NE(waiting, nullptr);
    EXPECT_GT(SoftPixels(waiting), 600);  // a soft bar about two ems long
    SDL_FreeSurface(waiting);
    EXPECT_TRUE(fonts.TakeWantedFaces().empty());  // asked for once, however often drawn

    // It came, and does not have the character after all: the character is missing now,
    // drawn as the missing-glyph box, and nothing more is asked for.
    const std::optional<FaceInfo> face = FindFamily("DejaVu Sans");
    ASSERT_TRUE(face.has_value());
    const int version = fonts.FacesVersion();
    std::string error;
    EXPECT_TRUE(fonts.AddFace("far.otf", face->file, &error)) << error;
    EXPECT_GT(fonts.FacesVersion(), version);
    EXPECT_EQ(fonts.MissingGlyphs("a\u0378"), U"\u0378");
    SDL_Surface* came = fonts.Render("a\u0378\u0378b", style, w + 4, 60);
    ASSERT_NE(came, nullptr);
    EXPECT_LT(SoftPixels(came), 150);
    SDL_FreeSurface(came);
    EXPECT_TRUE(fonts.TakeWantedFaces().empty());
}

TEST_F(OfferedFacesTest, AFaceThatCannotBeReadOrWasNotOfferedIsRefused) {
    folder = FreshTempFolder("offered_faces");
    ASSERT_FALSE(folder.empty());
    const std::filesystem::path junk = folder / "far.otf";
    std::ofstream(junk) << "not a font at all";
    ASSERT_EQ(fonts.OfferFaces("far.otf\tFar Face\t378\n"), 1);
    EXPECT_EQ(fonts.MissingGlyphs("\u0378"), U"\u0378");
    EXPECT_EQ(fonts.TakeWantedFaces(), std::vector<std::string>{"far.otf"});

    std::string error;
    EXPECT_FALSE(fonts.AddFace("near.otf", junk.string(), &error));
    EXPECT_FALSE(error.empty());
    const int version = fonts.FacesVersion();
    error.clear();
    EXPECT_FALSE(fonts.AddFace("far.otf", junk.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_GT(fonts.FacesVersion(), version);  // its placeholders give way
    EXPECT_FALSE(fonts.AddFace("far.otf", (folder / "gone.otf").string(), &error));

    // A failed face is not waited for: its character is drawn as missing at once.
    SDL_Surface* s = fonts.Render("\u0378\u0378", Plain(40), 120, 60);
    ASSERT_NE(s, nullptr);
    EXPECT_LT(SoftPixels(s), 150);
    SDL_FreeSurface(s);
    EXPECT_TRUE(fonts.TakeWantedFaces().empty());
}

TEST_F(OfferedFacesTest, ALanguageOfACjkRegionAsksForItsRegionsFace) {
    const std::string index =
        "jp.otf\tNoto Sans CJK JP\t3042 4e00-4e0f\n"
        "sc.otf\tNoto Sans CJK SC\t4e00-9fff\n"
        "kr.otf\tNoto Sans CJK KR\tac00-d7a3\n";
    ASSERT_EQ(fonts.OfferFaces(index), 3);
    const struct {
        const char* language;
        std::vector<std::string> wanted;
    } cases[] = {
        {"English", {}},
        {"French", {}},
        {"Japanese", {"jp.otf"}},
        {"Korean", {"kr.otf"}},
        {"ChineseSimplified", {"sc.otf"}},
        {"ChineseTraditional", {}},  // none offered for TC
        {"Japanese", {}},            // asked for once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        fonts.SetLanguage(c.language);
        EXPECT_EQ(fonts.TakeWantedFaces(), c.wanted);
    }
    // A language set before the offer asks once the offer comes.
    fonts.OfferFaces("");
    fonts.SetLanguage("Korean");
    fonts.OfferFaces(index);
    EXPECT_EQ(fonts.TakeWantedFaces(), std::vector<std::string>{"kr.otf"});
}

TEST_F(OfferedFacesTest, OnlyTheIndexLinesThatReadWellAreOffered) {
    const struct {
        const char* line;
        bool read;
    } cases[] = {
        {"a.otf\tA Face\t4e00-4fff 3007", true},
        {"a.otf\tA Face\t10ffff\r", true},
        {"a.otf\tA Face", false},             // no code points
        {"a.otf\tA Face\t", false},           // none either
        {"\tA Face\t4e00", false},            // no file
        {"a.otf\tA Face\t4fff-4e00", false},  // a range the wrong way round
        {"a.otf\tA Face\t4e00-zz", false},
        {"a.otf\tA Face\t110000", false},   // past Unicode
        {"../a.otf\tA Face\t4e00", false},  // a name, never a path
        {"sub/a.otf\tA Face\t4e00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(fonts.OfferFaces(c.line), c.read ? 1 : 0);
    }
    EXPECT_EQ(fonts.OfferFaces("a.otf\tA\t4e00\n\nbad line\nb.otf\tB\t3042\n"), 2);
}

// The browser reads each face's file whole and draws from those bytes; what it draws is what
// the desktop draws from the files, outline, shaping and every script's face included.
TEST_F(FontLibraryTest, FacesReadWholeDrawAsFromTheirFiles) {
    struct Restore {
        FontLibrary& fonts;
        bool whole;
        ~Restore() { fonts.ReadFacesWhole(whole); }
    } restore{fonts, fonts.ReadsFacesWhole()};
    struct Case {
        const char* language;
        const char* text;
        int outline;
    };
    const Case cases[] = {
        {"English", "Score 1024 — naïve café", 0},
        {"English", "Best 987", 3},
        {"Russian", "Съешь же ещё", 0},
        {"Japanese", "ゲームを始めよう！「最高得点」", 0},
        {"Thai", "สวัสดีครับ ผู้เล่น น้ำ", 0},
    };
    const auto draw = [&](bool whole, const Case& c) {
        fonts.ReadFacesWhole(whole);
        fonts.SetLanguage(c.language);
        TextStyle style = Plain(36);
        style.outlinePixels = c.outline;
        SDL_Surface* s = fonts.Render(c.text, style, 900, 70);
        std::vector<Uint8> pixels;
        if (s) {
            for (int y = 0; y < s->h; ++y) {
                const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
                pixels.insert(pixels.end(), row, row + s->w * 4);
            }
            SDL_FreeSurface(s);
        }
        return pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Uint8> fromFiles = draw(false, c);
        EXPECT_EQ(fonts.FaceBytesHeld(), 0u);
        const std::vector<Uint8> fromBytes = draw(true, c);
        EXPECT_GT(fonts.FaceBytesHeld(), 10000u);
        ASSERT_EQ(fromFiles.size(), 900u * 70 * 4);
        EXPECT_TRUE(fromFiles == fromBytes);
        EXPECT_GT(
            std::count_if(fromBytes.begin(), fromBytes.end(), [](Uint8 v) { return v > 200; }),
            300);
    }
}

TEST(FaceFilesTest, OpensAFaceEitherWayAndRefusesWhatIsNoFace) {
    FontLibrary::Get();  // TTF_Init and fontconfig
    const std::optional<FaceInfo> face = FindFamily("DejaVu Sans");
    ASSERT_TRUE(face.has_value());
    const std::uintmax_t fileSize = std::filesystem::file_size(face->file);

    const std::filesystem::path dir = FreshTempFolder("face_files");
    ASSERT_FALSE(dir.empty());
    const std::string empty = (dir / "empty.ttf").string(), text = (dir / "text.ttf").string();
    std::ofstream(empty).close();
    std::ofstream(text) << "not a font at all, only words";

    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "read whole" : "from the file");
        FaceFiles files(whole);
        EXPECT_EQ(files.readsWhole(), whole);
        for (const std::string& bad : {(dir / "missing.ttf").string(), empty, text}) {
            SCOPED_TRACE(bad);
            SDL_ClearError();
            EXPECT_EQ(files.Open(bad, 20, 0), nullptr);
            EXPECT_STRNE(SDL_GetError(), "");
        }
        TTF_Font* small = files.Open(face->file, 20, face->index);
        TTF_Font* large = files.Open(face->file, 64, face->index);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        EXPECT_STREQ(TTF_FontFaceFamilyName(small), TTF_FontFaceFamilyName(large));
        EXPECT_GT(TTF_FontHeight(large), TTF_FontHeight(small));
        // One copy of the face's file, whatever the sizes opened from it; none of a file that
        // is no face.
        EXPECT_EQ(files.BytesHeld(), whole ? fileSize : 0u);
        TTF_CloseFont(small);
        TTF_CloseFont(large);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
