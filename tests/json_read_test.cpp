// JSON from files anyone may edit: the nesting limit, counted outside strings only, and
// every fault said in words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/json_read.h"

namespace {
TEST(JsonReadTest, ParsesWithinItsDepthAndSaysWhyItDoesNot) {
    constexpr int kDepth = 8;
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']');
    };
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // nullptr: parses
    };
    const std::vector<Case> cases = {
        {"a language file", R"({"items": [{"key": "menu.play", "value": "Play"}]})", nullptr},
        {"at the depth limit", nested(kDepth), nullptr},
        {"one level deeper", nested(kDepth + 1), "nested deeper than 8 levels"},
        {"a million levels deep, unclosed", std::string(1000000, '{'),
         "nested deeper than 8 levels"},
        // Brackets inside strings are text, after an escaped quote too.
        {"brackets in strings", R"({"a": "[[[[[[[[[[[[\"[[[[[[[[[[[[ \\"})", nullptr},
        {"truncated", R"({"items": [{"key": "menu.play")", "not JSON: parse error"},
        {"trailing garbage", R"({"items": []} x)", "not JSON: parse error"},
        {"empty", "", "not JSON: parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto doc = ParseJson(c.text, kDepth, error);
        EXPECT_EQ(doc.has_value(), c.error == nullptr) << error;
        if (c.error) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        }
    }
}
}  // namespace
