// The depth check and the parse.
#include "platform/base/json_read.h"

#include <exception>

namespace {
// The deepest nesting of arrays and objects, counted outside strings; stops counting at
// limit + 1. Brackets that do not match are left for the parser to report.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) break;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, int maxDepth, std::string& error) {
    if (NestingDepth(text, maxDepth) > maxDepth) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    try {
        // No callback: the library's callback parser rescans a container's earlier members
        // each time one of them ends, which is quadratic in their number.
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        // Without the library's "[json.exception.parse_error.101] " prefix.
        std::string what = e.what();
        if (what.rfind("[json.exception.", 0) == 0) {
            if (const size_t end = what.find("] "); end != std::string::npos)
                what.erase(0, end + 2);
        }
        error = "not JSON: " + what;
    } catch (...) {
        error = "not JSON";
    }
    return std::nullopt;
}
