// The browser build's check of where text may break: every case of Unicode's LineBreakTest.txt
// and GraphemeBreakTest.txt (the page writes the machine's copies into the file system before
// the program starts) through the same boundaries the desktop's tests run, as one JSON line:
//   {"lineCases": N, "linePassed": N, "lineUnexpected": N, "characterCases": N,
//    "characterPassed": N, "setupError": "", "firstUnexpected": "÷ 0061 ...",
//    "Japanese": "ゲームを|楽しんでいますか？", "dictionaryWanted": "cjdict",
//    "dictionaryAdded": true, "JapaneseWithoutDictionary": "ゲー|ムを|...", ...}
// lineUnexpected counts the failing line cases not among the known differences; each
// language's entry is a sentence cut at every place a line may break in its manner, so the
// rules and dictionaries the browser's data keeps show they are there. The Japanese
// sentence is cut once before the dictionary the site keeps apart is added (from
// /cjdict.dat, as the page hands it to the game) and once after.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/unicode_break_tests.h"

namespace {
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
// The text with a '|' at every place a line may break in the language's manner.
std::string Pieces(const std::string& text, const std::string& language) {
    std::string out;
    std::size_t from = 0;
    for (const TextBoundaries::LineBreak& b :
         TextBoundaries::LineBreaks(text, TextBoundaries::LineLocaleFor(language))) {
        if (!out.empty()) out += '|';
        out += text.substr(from, b.offset - from);
        from = b.offset;
    }
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace UnicodeBreakTests;
    // The folder of the two files: the file system's root in the browser.
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "/";
    const std::vector<Case> lines = Read(folder + "LineBreakTest.txt");
    const std::vector<Case> characters = Read(folder + "GraphemeBreakTest.txt");
    int linePassed = 0, lineUnexpected = 0, characterPassed = 0;
    std::string firstUnexpected;
    for (const Case& c : lines) {
        if (LineBreakOffsets(c.text) == c.breaks) {
            ++linePassed;
        } else if (!KnownLineDifferences().count(c.line)) {
            ++lineUnexpected;
            if (firstUnexpected.empty()) firstUnexpected = c.line;
        }
    }
    for (const Case& c : characters) {
        if (CharacterBreakOffsets(c.text) == c.breaks) {
            ++characterPassed;
        } else if (firstUnexpected.empty()) {
            firstUnexpected = c.line;
        }
    }
    const std::string sentence = "ゲームを楽しんでいますか？";
    const std::string withoutDictionary = Pieces(sentence, "Japanese");
    const std::string wanted = TextBoundaries::TakeWantedData();
    std::ifstream dictFile(folder + "cjdict.dat", std::ios::binary);
    const std::vector<char> dict((std::istreambuf_iterator<char>(dictFile)),
                                 std::istreambuf_iterator<char>());
    const bool added = TextBoundaries::AddData(dict.data(), dict.size());
    const std::string japanese = Pieces(sentence, "Japanese");
    const std::string chinese = Pieces("键盘（控制器）", "ChineseSimplified");
    const std::string thai = Pieces("ฟิสิกส์เหมือนหวานใหม่", "Thailand");
    std::printf(
        "{\"lineCases\": %zu, \"linePassed\": %d, \"lineUnexpected\": %d, \"characterCases\": "
        "%zu, \"characterPassed\": %d, \"firstUnexpected\": %s, \"Japanese\": %s, "
        "\"ChineseSimplified\": %s, \"Thailand\": %s, \"setupError\": %s, "
        "\"JapaneseWithoutDictionary\": %s, \"dictionaryWanted\": %s, \"dictionaryAdded\": %s}\n",
        lines.size(), linePassed, lineUnexpected, characters.size(), characterPassed,
        JsonString(firstUnexpected).c_str(), JsonString(japanese).c_str(),
        JsonString(chinese).c_str(), JsonString(thai).c_str(),
        JsonString(TextBoundaries::SetupError()).c_str(), JsonString(withoutDictionary).c_str(),
        JsonString(wanted).c_str(), added ? "true" : "false");
    return 0;
}
