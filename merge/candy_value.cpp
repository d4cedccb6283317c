// Reading a candy's value back from its name.
#include "merge/candy_value.h"

#include <charconv>

int ParseCandyValue(const std::string& name) {
    int value = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, value);
    return (ec == std::errc() && ptr == end) ? value : 0;
}
