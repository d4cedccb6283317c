// UTF-8 decoding and encoding, and the stream-safe bound on runs of marks.
#include "platform/base/utf8.h"

#include <unicode/uchar.h>

namespace Utf8 {

// Decodes, checks and encodes UTF-8 by byte offset, with no state kept between calls. DecodeAt
// decides what is well formed: where it returns 0, Decode writes U+FFFD and asks IllFormedLength
// how far to skip. Valid rebuilds the text through Decode and Encode when FirstInvalid finds a
// broken sequence. StreamSafe starts from Valid, so its own loop can step by DecodeAt's length
// without meeting a 0.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

namespace {
// The second byte's range after a lead byte, which rules out overlong forms, surrogates and
// values past U+10FFFF at the second byte already (Unicode's table 3-7).
bool SecondByteFits(unsigned char lead, unsigned char b) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    // ED A0 would begin U+D800, the first surrogate; in the same way F4 90 would begin U+110000.
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
    return IsContinuation(b);
}

// 0 for a byte that cannot lead: a continuation byte, C0 and C1 (they could only spell values
// below 0x80) and F5 upwards.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}
}  // namespace

std::size_t DecodeAt(std::string_view s, std::size_t i, char32_t& cp) {
    if (i >= s.size()) return 0;
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = SequenceLength(lead);
    // Settled before any further byte is read, so s[i + 1] and s[i + k] below stay inside the
    // text.
    if (n == 0 || i + n > s.size()) return 0;
    if (n == 1) {
        cp = lead;
        return 1;
    }
    if (!SecondByteFits(lead, static_cast<unsigned char>(s[i + 1]))) return 0;
    // Keeps the lead's payload bits: for E2 82 AC, n is 3, the mask 0x0F leaves 2, and the two
    // later bytes make it 0x82, then 0x20AC.
    char32_t value = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(b)) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    cp = value;
    return n;
}

// Needs i < s.size(). E2 82 41 gives 2, so the 'A' after the broken sequence survives; E0 80 gives
// 1, since 80 does not fit after E0 and is then skipped on its own.
std::size_t IllFormedLength(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = SequenceLength(lead);
    if (n <= 1) return 1;
    std::size_t k = 1;
    if (i + k < s.size() && SecondByteFits(lead, static_cast<unsigned char>(s[i + k]))) {
        ++k;
        while (k < n && i + k < s.size() && IsContinuation(static_cast<unsigned char>(s[i + k])))
            ++k;
    }
    return k;
}

std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        if (const std::size_t n = DecodeAt(s, i, cp)) {
            out += cp;
            i += n;
        } else {
            out += kReplacement;
            i += IllFormedLength(s, i);
        }
    }
    return out;
}

void Append(char32_t cp, std::string& out) {
    // Surrogates and values past the last code point have no UTF-8 form, so they are replaced to
    // keep the output well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) Append(cp, out);
    return out;
}

std::size_t FirstInvalid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeAt(s, i, cp);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string Valid(std::string_view s) {
    if (FirstInvalid(s) == std::string_view::npos) return std::string(s);
    return Encode(Decode(s));
}

std::size_t CodePointStart(std::string_view s, std::size_t offset) {
    if (offset >= s.size()) return s.size();
    // A sequence is at most four bytes long; further back is a stray continuation byte.
    for (std::size_t back = 0; back < 4 && back <= offset; ++back) {
        const std::size_t at = offset - back;
        if (IsContinuation(static_cast<unsigned char>(s[at]))) continue;
        char32_t cp = 0;
        const std::size_t n = DecodeAt(s, at, cp);
        // The sequence found must reach as far as offset. In 'A' followed by a stray 80, offset 1
        // steps back to 'A', whose length 1 is not above back, so offset itself is returned.
        return n > back ? at : offset;
    }
    return offset;
}

bool IsNonStarter(char32_t cp) {
    // No character below U+0300 has a combining class above 0, so plain Latin text skips the ICU
    // lookup.
    if (cp < 0x300) return false;
    // A few characters are starters themselves but decompose to marks only.
    if (cp == 0x0F73 || cp == 0x0F75 || cp == 0x0F81 || cp == 0xFF9E || cp == 0xFF9F) return true;
    return u_getCombiningClass(static_cast<UChar32>(cp)) != 0;
}

std::string StreamSafe(std::string_view s) {
    const std::string valid = Valid(s);
    std::string out;
    int run = 0;
    std::size_t copied = 0;  // valid[copied, i) is still to be copied into out
    for (std::size_t i = 0; i < valid.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeAt(valid, i, cp);
        if (!IsNonStarter(cp)) {
            run = 0;
        } else if (++run > kMaxNonStarters) {
            // The joiner is itself a starter, so this mark begins a new run of 1. A letter with 61
            // marks gets joiners before the 31st and the 61st, leaving runs of 30, 30 and 1.
            if (out.empty()) out.reserve(valid.size() + valid.size() / 16);
            out.append(valid, copied, i - copied);
            Append(kGraphemeJoiner, out);
            copied = i;
            run = 1;
        }
        i += n;
    }
    // A 31st mark cannot stand at offset 0, so copied is still 0 exactly when no joiner was put
    // in.
    if (copied == 0) return valid;
    out.append(valid, copied, std::string::npos);
    return out;
}

}  // namespace Utf8
