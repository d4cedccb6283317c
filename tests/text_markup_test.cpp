// The <color> mark-up reader: well-formed tags become coloured runs, anything else stays text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/text_markup.h"

namespace {

// A run as the tests write it: text and colour as 0xRRGGBBAA, 0 meaning "no colour".
struct ExpectedRun {
    std::string text;
    std::uint32_t rgba = 0;
};

std::uint32_t Rgba(const Color& c) {
    return (std::uint32_t(c.R8()) << 24) | (std::uint32_t(c.G8()) << 16) |
           (std::uint32_t(c.B8()) << 8) | c.A8();
}

std::string Describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (const TextRun& run : runs) {
        char colour[16] = "-";
        if (run.hasColor) std::snprintf(colour, sizeof colour, "%08X", Rgba(run.color));
        out += "[" + run.text + " " + colour + "]";
    }
    return out;
}

struct MarkupCase {
    const char* input;
    std::vector<ExpectedRun> runs;
};

void ExpectRuns(const MarkupCase& c) {
    const std::vector<TextRun> runs = ParseColorMarkup(c.input);
    SCOPED_TRACE(std::string("input: ") + c.input + "  got: " + Describe(runs));
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
        EXPECT_EQ(runs[i].hasColor, c.runs[i].rgba != 0) << "run " << i;
        if (runs[i].hasColor) {
            EXPECT_EQ(Rgba(runs[i].color), c.runs[i].rgba) << "run " << i;
        }
    }
}

TEST(TextMarkupTest, WellFormedTagsColourTheirText) {
    const MarkupCase cases[] = {
        {"", {}},
        {"plain text", {{"plain text"}}},
        {"<color=#FF0000>red</color>", {{"red", 0xFF0000FF}}},
        {"a <color=#F00>b</color> c", {{"a "}, {"b", 0xFF0000FF}, {" c"}}},
        {"<color=#FF1>x</color>", {{"x", 0xFFFF11FF}}},  // short form doubles each digit
        {"<color=#12345678>x</color>", {{"x", 0x12345678}}},
        {"<color=#1234>x</color>", {{"x", 0x11223344}}},
        {"<color=#abcdef>x</color>", {{"x", 0xABCDEFFF}}},
        {"<COLOR=#00f>x</Color>", {{"x", 0x0000FFFF}}},
        {"<color=\"#00FF00\">x</color>", {{"x", 0x00FF00FF}}},
        {"<color=orange>x</color>", {{"x", 0xFFA500FF}}},
        {"<color=#F00>r<color=#0F0>g</color>r</color>n",
         {{"r", 0xFF0000FF}, {"g", 0x00FF00FF}, {"r", 0xFF0000FF}, {"n"}}},
        // The same colour twice in a row is one run; an empty pair leaves nothing behind.
        {"<color=#F00>a</color><color=#F00>b</color><color=#0F0></color>c",
         {{"ab", 0xFF0000FF}, {"c"}}},
        {"Score: <color=#FF0>1 024</color> 점", {{"Score: "}, {"1 024", 0xFFFF00FF}, {" 점"}}},
        {"<color=#F00>สวัสดี</color>", {{"สวัสดี", 0xFF0000FF}}},
    };
    for (const MarkupCase& c : cases) ExpectRuns(c);
}

TEST(TextMarkupTest, MalformedTagsStayInTheText) {
    const MarkupCase cases[] = {
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>"}}},
        {"<color=#12345>x</color>", {{"<color=#12345>x</color>"}}},
        {"<color=#>x", {{"<color=#>x"}}},
        {"<color=#FF0000 x", {{"<color=#FF0000 x"}}},
        {"<color=banana>x</color>", {{"<color=banana>x</color>"}}},
        {"<b>bold</b>", {{"<b>bold</b>"}}},
        {"stray</color> end", {{"stray</color> end"}}},
        {"a < b > c", {{"a < b > c"}}},
        {"<", {{"<"}}},
        {"<color=", {{"<color="}}},
        {"</color", {{"</color"}}},
        // Unclosed: the colour runs to the end.
        {"a<color=#0F0>open to the end", {{"a"}, {"open to the end", 0x00FF00FF}}},
        // One close too many: the extra one is shown.
        {"<color=#F00>x</color></color>", {{"x", 0xFF0000FF}, {"</color>"}}},
        // A broken tag inside a good one is text of the outer colour.
        {"<color=#F00>a<color=#XYZ>b</color>c", {{"a<color=#XYZ>b", 0xFF0000FF}, {"c"}}},
        {"<<color=#F00>x</color>", {{"<"}, {"x", 0xFF0000FF}}},
    };
    for (const MarkupCase& c : cases) ExpectRuns(c);
}

// The Greek letters of a text, in order: they never occur inside a tag.
std::string GreekLetters(const std::string& text) {
    static const std::string kLetters[] = {"α", "β", "γ", "δ", "ε", "ζ"};
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        for (const std::string& letter : kLetters) {
            if (text.compare(i, letter.size(), letter) == 0) found += letter;
        }
    }
    return found;
}

// Every cut of a marked-up string (as a truncated language file would give) parses without
// losing a letter, and never yields empty runs or two neighbours of one colour.
TEST(TextMarkupTest, TruncatedInputKeepsEveryLetter) {
    const std::string full = "α<color=#F00>β<color=#00FF00AA>γ</color>δ</color>ε<color=#12>ζ";
    for (size_t n = 0; n <= full.size(); ++n) {
        const std::string input = full.substr(0, n);
        SCOPED_TRACE("input: " + input);
        const std::vector<TextRun> runs = ParseColorMarkup(input);
        std::string joined;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_FALSE(runs[i].text.empty());
            if (i > 0) {
                const bool same = runs[i].hasColor == runs[i - 1].hasColor &&
                                  (!runs[i].hasColor || runs[i].color == runs[i - 1].color);
                EXPECT_FALSE(same) << "runs " << i - 1 << " and " << i << " should be one";
            }
            joined += runs[i].text;
        }
        EXPECT_EQ(GreekLetters(joined), GreekLetters(input));
    }
}

TEST(TextMarkupTest, StripLeavesWhatThePlayerReads) {
    EXPECT_EQ(StripColorMarkup("Get <color=#FF1>2048</color> to win!"), "Get 2048 to win!");
    EXPECT_EQ(StripColorMarkup("x <color=#nothex>y</color>"), "x <color=#nothex>y</color>");
    EXPECT_EQ(StripColorMarkup("<color=#F00><color=#0F0>deep"), "deep");
    EXPECT_EQ(StripColorMarkup(""), "");
}

}  // namespace
