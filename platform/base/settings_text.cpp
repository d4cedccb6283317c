// Parsing the settings text.
#include "platform/base/settings_text.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace {
// Settings text becomes key and value pairs here, and a single value becomes a checked number.
// ParseSettingsText cuts the text into pieces, trims them and appends pairs in text order, so a
// repeated key gives repeated pairs. It stops at the first bad piece, with the earlier pairs
// already in out. SettingNumber is a separate step on one value, built on ReadNumber.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

bool ParseSettingsText(std::string_view text, SettingPairs& out, std::string& error) {
    size_t start = 0;
    // A trailing separator gives one more, empty piece: "a=1," ends its first pass with start at
    // 4, the size, and the next one sets it to 5.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        // A comment runs to the end of its line, so a comma inside it splits nothing.
        if (const size_t hash = piece.find('#'); hash != std::string_view::npos) {
            piece = piece.substr(0, hash);
            // In "a=1 # x, y" followed by a line break, the piece first ends at the comma (7); end
            // moves to the break (10), so " y" is never parsed.
            end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
        }
        piece = Trim(piece);
        if (!piece.empty()) {
            // Only the first '=' splits, so "a=b=c" has the value "b=c".
            const size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                error = std::string("'").append(piece).append("' is not key=value");
                return false;
            }
            const std::string key(Trim(piece.substr(0, eq)));
            const std::string value(Trim(piece.substr(eq + 1)));
            if (key.empty()) {
                error = std::string("'").append(piece).append("' has no key");
                return false;
            }
            if (value.empty()) {
                error = "'" + key + "' has no value";
                return false;
            }
            out.emplace_back(key, value);
        }
        start = end + 1;
    }
    return true;
}

bool ReadNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    in >> out;
    // Reaching the end of the text is what refuses "12px", where reading stops at the 'p'.
    return !in.fail() && in.eof() && std::isfinite(out);
}

bool SettingNumber(const std::string& key, const std::string& value, double min, double max,
                   double& out, std::string& error) {
    // Read into a local, so out keeps its old value when the number is refused.
    double v = 0;
    if (!ReadNumber(value, v) || v < min || v > max) {
        std::ostringstream range;
        range.imbue(std::locale::classic());
        range << min << " to " << max;
        error = "'" + key + "' wants a number from " + range.str() + ", not '" + value + "'";
        return false;
    }
    out = v;
    return true;
}
