// Where text may be cut, checked against Unicode's own conformance data (read from Debian's
// unicode-data at test time): every case of LineBreakTest.txt through the line breaks the
// layout uses, every case of GraphemeBreakTest.txt through the characters the renderer lays
// out and the steps the text field's caret and Backspace take; then the UTF-8 layer and the
// stream-safe bound on runs of marks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text_boundaries.h"
#include "platform/base/utf8.h"
#include "platform/host/sdl/text_layout.h"
#include "tools/unicode_break_tests.h"

namespace {

using UnicodeBreakTests::Case;
using UnicodeBreakTests::kFolder;

TEST(TextBoundariesTest, LineBreaksFollowUnicodesConformanceData) {
    const std::vector<Case> cases =
        UnicodeBreakTests::Read(std::string(kFolder) + "LineBreakTest.txt");
    ASSERT_FALSE(cases.empty()) << "no " << kFolder
                                << "LineBreakTest.txt: install Debian's unicode-data";
    const std::set<std::string>& known = UnicodeBreakTests::KnownLineDifferences();
    std::size_t passed = 0;
    std::set<std::string> failedKnown;
    for (const Case& c : cases) {
        const std::vector<std::size_t> got = UnicodeBreakTests::LineBreakOffsets(c.text);
        if (got == c.breaks) {
            ++passed;
            EXPECT_FALSE(known.count(c.line)) << "now passes: " << c.line;
        } else if (known.count(c.line)) {
            failedKnown.insert(c.line);
        } else {
            ADD_FAILURE() << c.line;
        }
    }
    // Every known difference is a case of the file, met as it is listed.
    EXPECT_EQ(failedKnown, known);
    // At least 99.7 % of the cases hold.
    EXPECT_GE(passed * 1000, cases.size() * 997) << passed << " of " << cases.size();
}

TEST(TextBoundariesTest, CharactersFollowUnicodesConformanceData) {
    const std::vector<Case> cases =
        UnicodeBreakTests::Read(std::string(kFolder) + "GraphemeBreakTest.txt");
    ASSERT_FALSE(cases.empty()) << "no " << kFolder
                                << "GraphemeBreakTest.txt: install Debian's unicode-data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::size_t> expected{0};
        expected.insert(expected.end(), c.breaks.begin(), c.breaks.end());
        // The renderer's characters.
        EXPECT_EQ(TextBoundaries::Characters(c.text), expected);
        // The caret's steps right from the start, and Backspace's left from the end.
        std::vector<std::size_t> right{0};
        while (right.back() < c.text.size() && right.size() <= c.text.size())
            right.push_back(TextBoundaries::NextCharacter(c.text, right.back()));
        EXPECT_EQ(right, expected);
        std::vector<std::size_t> left{c.text.size()};
        while (left.front() > 0 && left.size() <= c.text.size())
            left.insert(left.begin(), TextBoundaries::PreviousCharacter(c.text, left.front()));
        EXPECT_EQ(left, expected);
        // The layout's own clusters, where it keeps the text as it is (it drops controls).
        std::string plain;
        const std::vector<LayoutCluster> clusters = LayoutClusters(c.text, false, "", &plain);
        if (plain == c.text) {
            std::vector<std::size_t> starts;
            for (const LayoutCluster& k : clusters) starts.push_back(k.begin);
            starts.push_back(c.text.size());
            EXPECT_EQ(starts, expected);
        }
        EXPECT_EQ(TextBoundaries::CharacterCount(c.text), expected.size() - 1);
    }
}

TEST(TextBoundariesTest, CharactersAreWhatAPlayerSeesAndLimitsNeverCutOne) {
    const struct {
        const char* what;
        std::string text;
        std::size_t count;
        int limit;
        std::string cut;
    } cases[] = {
        {"skin-toned thumb", "a\U0001F44D\U0001F3FDb", 3, 2, "a\U0001F44D\U0001F3FD"},
        {"two flags", "\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7", 2, 1, "\U0001F1EF\U0001F1F5"},
        {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467!", 2, 1,
         "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"a letter and its accent", "e\u0301e", 2, 1, "e\u0301"},
        {"Thai with vowel and tone", "\u0E19\u0E49\u0E33\u0E43\u0E08", 3, 1, "\u0E19\u0E49\u0E33"},
        {"Hangul jamo", "\u1100\u1161\u11A8\u1100", 2, 1, "\u1100\u1161\u11A8"},
        {"a Windows line end", "a\r\nb", 3, 2, "a\r\n"},
        {"no limit", "abc", 3, 0, "abc"},
        {"empty", "", 0, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextBoundaries::CharacterCount(c.text), c.count);
        EXPECT_EQ(TextBoundaries::TruncateCharacters(c.text, c.limit), c.cut);
        // Inside a character, its start; at a start, itself.
        for (std::size_t at = 0; at <= c.text.size(); ++at) {
            const std::size_t start = TextBoundaries::CharacterStart(c.text, at);
            EXPECT_LE(start, at);
            EXPECT_EQ(TextBoundaries::CharacterStart(c.text, start), start);
            EXPECT_LE(TextBoundaries::NextCharacter(c.text, start), c.text.size());
        }
    }
}

// The manner of each language: Japanese by phrase and strict (nothing that must not start a
// line does), Thai by its dictionary, any language with hard breaks other than a line feed.
TEST(TextBoundariesTest, EachLanguageBreaksInItsOwnManner) {
    const auto pieces = [](const std::string& text, const std::string& language) {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (const TextBoundaries::LineBreak& b :
             TextBoundaries::LineBreaks(text, TextBoundaries::LineLocaleFor(language))) {
            out.push_back(text.substr(from, b.offset - from) + (b.hard ? "|" : ""));
            from = b.offset;
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(pieces("ゲームを楽しんでいますか？", "Japanese"),
              (V{"ゲームを", "楽しんでいますか？"}));
    EXPECT_EQ(pieces("好きです。", "Japanese"), (V{"好きです。"}));
    // Where the dictionary reads a compound or a verb in kana as two words, the run of one
    // script stays whole.
    EXPECT_EQ(pieces("瓶の中の障害物をかわして", "Japanese"),
              (V{"瓶の", "中の", "障害物をかわして"}));
    // Small kana, the prolonged sound mark and closing punctuation never start a line.
    for (const std::string& text : {std::string("キャンディー"), std::string("ちょっと"),
                                    std::string("100％"), std::string("￥100")}) {
        for (const std::string& piece : pieces(text, "ChineseSimplified")) {
            EXPECT_NE(piece.rfind("ー", 0), 0u) << text;
            EXPECT_NE(piece.rfind("ょ", 0), 0u) << text;
            EXPECT_NE(piece.rfind("っ", 0), 0u) << text;
        }
        if (text.find("100") != std::string::npos) {
            EXPECT_EQ(pieces(text, "Japanese").size(), 1u);
        }
    }
    EXPECT_EQ(pieces("ฟิสิกส์เหมือนหวานใหม่", "Thailand"), (V{"ฟิสิกส์", "เหมือน", "หวาน", "ใหม่"}));
    EXPECT_EQ(pieces("a\rb\u0085c\u2028d", "English"), (V{"a\r|", "b\u0085|", "c\u2028|", "d"}));
    EXPECT_EQ(pieces("well-known — yes", "English"), (V{"well-", "known ", "— ", "yes"}));
    EXPECT_EQ(pieces("", "English"), V{});
}

// A build with all of ICU's data asks for nothing more, and bytes that are no package of
// ICU's are refused without changing where lines break.
TEST(TextBoundariesTest, DataAddedLaterIsCheckedAndOnlyAskedForWhenMissing) {
    const std::string sentence = "ゲームを楽しんでいますか？";
    const std::string locale = TextBoundaries::LineLocaleFor("Japanese");
    const std::size_t pieces = TextBoundaries::LineBreaks(sentence, locale).size();
    EXPECT_EQ(TextBoundaries::TakeWantedData(), "");
    const int version = TextBoundaries::DataVersion();
    const std::vector<unsigned char> junk(4096, 0x5a);
    const std::vector<unsigned char> empty;
    struct Bad {
        const void* bytes;
        std::size_t size;
    };
    for (const Bad& bad : {Bad{nullptr, 0}, Bad{empty.data(), 0}, Bad{junk.data(), junk.size()},
                           Bad{junk.data(), 3}}) {
        EXPECT_FALSE(TextBoundaries::AddData(bad.bytes, bad.size)) << bad.size;
    }
    EXPECT_EQ(TextBoundaries::DataVersion(), version);
    EXPECT_EQ(TextBoundaries::LineBreaks(sentence, locale).size(), pieces);
    EXPECT_EQ(TextBoundaries::TakeWantedData(), "");
}

TEST(Utf8Test, IllFormedSequencesBecomeOneReplacementEach) {
    const struct {
        std::string bytes;
        std::u32string text;
        std::size_t firstInvalid;
    } cases[] = {
        {"h\xC3\xA9", U"h\u00E9", std::string::npos},
        {"\xF0\x9F\x98\x80", U"\U0001F600", std::string::npos},
        {"a\xFF"
         "b",
         U"a\uFFFDb", 1},
        {"\xC3", U"\uFFFD", 0},  // cut short at the end
        {"\xE2\x82"
         "a",
         U"\uFFFDa", 0},                                       // a missing continuation: one mark
        {"\xC0\xAF", U"\uFFFD\uFFFD", 0},                      // an overlong slash
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 0},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0},  // past U+10FFFF
        {"\x80"
         "ok",
         U"\uFFFDok", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::Decode(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Utf8::FirstInvalid(c.bytes), c.firstInvalid) << c.bytes;
        EXPECT_EQ(Utf8::FirstInvalid(Utf8::Valid(c.bytes)), std::string::npos) << c.bytes;
    }
    EXPECT_EQ(Utf8::Encode(U"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// No run of more than 30 marks survives, whatever comes in; text without such runs is left
// exactly as it is.
TEST(Utf8Test, StreamSafeTextBoundsEveryRunOfMarks) {
    const auto longestRun = [](const std::string& text) {
        int run = 0, longest = 0;
        for (char32_t cp : Utf8::Decode(text)) {
            run = Utf8::IsNonStarter(cp) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    const auto marks = [](int n) {
        std::string s = "a";
        for (int i = 0; i < n; ++i) s += "\u0301";
        return s;
    };
    for (const std::string& plain :
         {std::string("Crème brûlée"), std::string("น้ำ"), marks(30), std::string()}) {
        EXPECT_EQ(Utf8::StreamSafe(plain), plain);
    }
    const std::string joined = Utf8::StreamSafe(marks(31));
    EXPECT_EQ(joined, marks(30) + "\u034F\u0301");
    const std::string huge = Utf8::StreamSafe(marks(100000));
    EXPECT_EQ(longestRun(huge), 30);
    EXPECT_EQ(TextBoundaries::CharacterCount(huge), 1u);  // still one character a player sees
    EXPECT_EQ(Utf8::StreamSafe("a\xFF\u0301"), "a\uFFFD\u0301");
}

}  // namespace
