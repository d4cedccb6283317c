// Candy values: powers of two carried as the candy object's decimal name ("2", "4", …).
#pragma once

#include <string>

// The decimal value of a candy's name; 0 when the name is not a plain decimal number.
int ParseCandyValue(const std::string& name);
inline std::string CandyName(int value) {
    return std::to_string(value);
}
