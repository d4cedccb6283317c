// Unicode's own conformance data for where text may break (LineBreakTest.txt and
// GraphemeBreakTest.txt, as Debian's unicode-data installs them), read into cases and run
// through the game's boundaries: the desktop's tests and the browser build's check share it.
#pragma once

#include <cstddef>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text_boundaries.h"
#include "platform/base/utf8.h"

namespace UnicodeBreakTests {

inline const char* const kFolder = "/usr/share/unicode/auxiliary/";

// One test line: the text, the byte offsets where a break is expected (the end included, the
// start not), and the line as written ("÷ 0061 × 0301 ÷") to name it by.
struct Case {
    std::string text;
    std::vector<std::size_t> breaks;
    std::string line;
};

// The cases of one file; none when it cannot be read.
inline std::vector<Case> Read(const std::string& path) {
    std::ifstream in(path);
    std::vector<Case> cases;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        Case c;
        bool ok = true;
        for (std::string w; ok && words >> w;) {
            if (w == "\xC3\xB7") {  // ÷
                if (!c.text.empty()) c.breaks.push_back(c.text.size());
            } else if (w != "\xC3\x97") {  // ×
                std::size_t used = 0;
                unsigned long cp = 0;
                try {
                    cp = std::stoul(w, &used, 16);
                } catch (...) {
                    used = 0;
                }
                ok = used == w.size() && cp <= 0x10FFFF;
                if (ok) Utf8::Append(static_cast<char32_t>(cp), c.text);
            }
        }
        if (!ok || c.text.empty()) continue;
        c.line = line.substr(0, line.find_last_not_of(" \t") + 1);
        cases.push_back(std::move(c));
    }
    return cases;
}

// ICU 72's line rules against Unicode 15.0's test data: the cases ICU breaks otherwise, each
// where ICU keeps rules of its own (its copy of the test file leaves them out), listed so a
// change in either shows.
inline const std::set<std::string>& KnownLineDifferences() {
    static const std::set<std::string> known = {
        // A hyphen-minus before a letter or symbol stays with it: ICU reads "-" there as a
        // minus sign that belongs to what follows.
        "× 002D ÷ 0023 ÷",
        "× 002D × 0308 ÷ 0023 ÷",
        "× 002D ÷ 00A7 ÷",
        "× 002D × 0308 ÷ 00A7 ÷",
        "× 002D ÷ 50005 ÷",
        "× 002D × 0308 ÷ 50005 ÷",
        "× 002D ÷ 0E01 ÷",
        "× 002D × 0308 ÷ 0E01 ÷",
        // A full stop or comma before a digit stays with it: ICU keeps UAX #14's number rule
        // in its full form (".5", "a.2"), not only before a number's first digit.
        "× 002C ÷ 0030 ÷",
        "× 002C × 0308 ÷ 0030 ÷",
        "× 0065 × 0071 × 0075 × 0061 × 006C × 0073 × 0020 × 002E ÷ 0033 × 0035 × 0020 ÷ 0063 × "
        "0065 × 006E × 0074 × 0073 ÷",
        "× 0061 × 002E ÷ 0032 × 0020 ÷",
        "× 0061 × 002E ÷ 0032 × 0020 ÷ 0915 ÷",
        "× 0061 × 002E ÷ 0032 × 0020 ÷ 672C ÷",
        "× 0061 × 002E ÷ 0032 × 3000 ÷ 672C ÷",
        "× 0061 × 002E ÷ 0032 × 3000 ÷ 307E ÷",
        "× 0061 × 002E ÷ 0032 × 3000 ÷ 0033 ÷",
        "× 0041 × 002E ÷ 0031 × 0020 ÷ BABB ÷",
        "× BD24 ÷ C5B4 × 002E × 0020 ÷ 0041 × 002E ÷ 0032 × 0020 ÷ BCFC ÷",
        "× BD10 ÷ C694 × 002E × 0020 ÷ 0041 × 002E ÷ 0033 × 0020 ÷ BABB ÷",
        "× C694 × 002E × 0020 ÷ 0041 × 002E ÷ 0034 × 0020 ÷ BABB ÷",
        "× 0061 × 002E ÷ 0032 × 3000 ÷ 300C ÷",
    };
    return known;
}

// The line breaks the layout uses (Unicode's default manner), as offsets.
inline std::vector<std::size_t> LineBreakOffsets(const std::string& text) {
    std::vector<std::size_t> got;
    for (const TextBoundaries::LineBreak& b : TextBoundaries::LineBreaks(text))
        got.push_back(b.offset);
    return got;
}

// The boundaries of the characters a player sees, without the start: the file's form.
inline std::vector<std::size_t> CharacterBreakOffsets(const std::string& text) {
    std::vector<std::size_t> got = TextBoundaries::Characters(text);
    got.erase(got.begin());
    return got;
}

}  // namespace UnicodeBreakTests
