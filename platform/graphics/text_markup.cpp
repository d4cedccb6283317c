// Reads the <color> mark-up of UI texts; anything it cannot read is kept as plain text.
#include "platform/graphics/text_markup.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

// Splits a text into coloured runs by jumping from one '<' to the next while a stack holds the
// colours now open. A tag that parses first hands the plain text before it to RunBuilder under the
// colour on top of the stack, then pushes or pops. Anything else is stepped over and stays in the
// pending text. StripColorMarkup joins the same runs, so both functions agree on what counts as a
// tag.
constexpr std::string_view kOpenTag = "<color=";
constexpr std::string_view kCloseTag = "</color>";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Tags are matched without regard to case: language files are edited by hand.
bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    // Needs at <= text.size(), or the unsigned subtraction wraps round. Just the text side is
    // lowered below, so prefix must be given in lower case.
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Color> ParseHex(std::string_view digits) {
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    // Channels without digits keep 255, so #RGB and #RRGGBB come out opaque.
    std::array<int, 4> channel = {255, 255, 255, 255};
    const bool shortForm = n <= 4;
    const size_t count = shortForm ? n : n / 2;
    for (size_t i = 0; i < count; ++i) {
        if (shortForm) {
            const int d = HexDigit(digits[i]);
            if (d < 0) return std::nullopt;
            channel[i] = d * 17;  // #F1 digit doubled: F -> FF, 1 -> 11
        } else {
            const int hi = HexDigit(digits[2 * i]);
            const int lo = HexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channel[i] = hi * 16 + lo;
        }
    }
    return Color(channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f,
                 channel[3] / 255.0f);
}

std::optional<Color> ParseName(std::string_view name) {
    struct Named {
        std::string_view name;
        std::uint32_t rgb;
    };
    static constexpr Named kNames[] = {
        {"aqua", 0x00FFFF},    {"black", 0x000000},     {"blue", 0x0000FF},
        {"brown", 0xA52A2A},   {"cyan", 0x00FFFF},      {"darkblue", 0x0000A0},
        {"fuchsia", 0xFF00FF}, {"green", 0x008000},     {"grey", 0x808080},
        {"gray", 0x808080},    {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
        {"magenta", 0xFF00FF}, {"maroon", 0x800000},    {"navy", 0x000080},
        {"olive", 0x808000},   {"orange", 0xFFA500},    {"purple", 0x800080},
        {"red", 0xFF0000},     {"silver", 0xC0C0C0},    {"teal", 0x008080},
        {"white", 0xFFFFFF},   {"yellow", 0xFFFF00},
    };
    // The longest name in the table has 9 letters, so a long value can be refused before it is
    // copied.
    if (name.empty() || name.size() > 16) return std::nullopt;
    std::string lower;
    for (char c : name) lower += Lower(c);
    for (const Named& n : kNames) {
        if (n.name == lower) return Color::FromHex(n.rgb);
    }
    return std::nullopt;
}

// An opening tag at `at`: its colour and the index just past its '>', or nothing if it is not
// a tag we can read.
std::optional<std::pair<Color, size_t>> ParseOpenTag(std::string_view text, size_t at) {
    if (!StartsWithNoCase(text, at, kOpenTag)) return std::nullopt;
    const size_t valueStart = at + kOpenTag.size();
    // This takes the first '>' anywhere later in the text. For "<color=red <b>" the value becomes
    // "red <b", which matches no name, so the tag is refused and stays as text.
    const size_t close = text.find('>', valueStart);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(valueStart, close - valueStart);
    // The length test stops a lone quote from counting as both ends, which would make size() - 2
    // wrap round.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    const std::optional<Color> color =
        (!value.empty() && value.front() == '#') ? ParseHex(value.substr(1)) : ParseName(value);
    if (!color) return std::nullopt;
    return std::make_pair(*color, close + 1);
}

class RunBuilder {
  public:
    void Append(std::string_view piece, const std::vector<Color>& stack) {
        if (piece.empty()) return;
        const bool hasColor = !stack.empty();
        const Color color = hasColor ? stack.back() : Color();
        // A new run starts just when the colour changes, so "a<color=red></color>b" gives the
        // single run "ab": the empty piece between the tags has already returned above.
        if (runs.empty() || runs.back().hasColor != hasColor ||
            (hasColor && !(runs.back().color == color))) {
            runs.push_back(TextRun{std::string(), hasColor, color});
        }
        runs.back().text += piece;
    }
    std::vector<TextRun> runs;
};

}  // namespace

std::vector<TextRun> ParseColorMarkup(std::string_view text) {
    RunBuilder builder;
    std::vector<Color> stack;
    size_t plainStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        i = text.find('<', i);
        if (i == std::string_view::npos) break;
        if (auto open = ParseOpenTag(text, i)) {
            // The text before the tag belongs to the colour outside it, so it must be appended
            // before the push.
            builder.Append(text.substr(plainStart, i - plainStart), stack);
            stack.push_back(open->first);
            i = plainStart = open->second;
        } else if (!stack.empty() && StartsWithNoCase(text, i, kCloseTag)) {
            // Here the order matters the other way: the piece must be appended while its colour is
            // still on the stack.
            builder.Append(text.substr(plainStart, i - plainStart), stack);
            stack.pop_back();
            i = plainStart = i + kCloseTag.size();
        } else {
            // Without this step find would return the same '<' for ever. plainStart stays put, so
            // the character goes out with the next piece.
            ++i;  // not a tag we know: the '<' stays in the text
        }
    }
    // The text after the last tag; a colour left open is still on the stack and applies to it.
    builder.Append(text.substr(plainStart), stack);
    return std::move(builder.runs);
}

std::string StripColorMarkup(std::string_view text) {
    std::string plain;
    for (const TextRun& run : ParseColorMarkup(text)) plain += run.text;
    return plain;
}
