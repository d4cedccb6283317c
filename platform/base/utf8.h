// UTF-8, the engine's one text encoding: decoding with U+FFFD for what is not text, encoding,
// and the Stream-Safe Text Format's bound on runs of combining marks for text from outside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
// The combining grapheme joiner, put between marks to keep runs of them bounded.
inline constexpr char32_t kGraphemeJoiner = 0x034F;
// At most this many non-starters (combining marks) in a row in stream-safe text.
inline constexpr int kMaxNonStarters = 30;

// The code point at s[i] and the length of its well-formed sequence (1 to 4), or a length of 0
// for an ill-formed one (a stray or missing continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF).
std::size_t DecodeAt(std::string_view s, std::size_t i, char32_t& cp);

// The length to skip at s[i] when it is ill-formed: the maximal subpart of a sequence, at
// least one byte (so each broken sequence reads as one U+FFFD, as Unicode recommends).
std::size_t IllFormedLength(std::string_view s, std::size_t i);

std::u32string Decode(std::string_view s);  // ill-formed sequences become U+FFFD
void Append(char32_t cp, std::string& out);
std::string Encode(std::u32string_view text);

// The byte offset of the first ill-formed sequence, or npos.
std::size_t FirstInvalid(std::string_view s);
// The text with each ill-formed sequence replaced by U+FFFD.
std::string Valid(std::string_view s);

bool IsContinuation(unsigned char c);
// The start of the code point holding s[offset] (offset itself when it is one).
std::size_t CodePointStart(std::string_view s, std::size_t offset);

// Whether cp is a non-starter: a combining mark of a class above 0, or a character whose
// decomposition starts with one.
bool IsNonStarter(char32_t cp);
// Valid UTF-8 with a U+034F joiner put before the 31st non-starter of every run (UAX #15's
// Stream-Safe Text Format), so no run of marks grows without bound. Text that already has
// none of those runs comes back unchanged.
std::string StreamSafe(std::string_view s);

}  // namespace Utf8
