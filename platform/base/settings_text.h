// The "key = value" text of the build's service settings (settings/*.conf) and of the
// program options that override them for a run: pairs separated by commas or line breaks,
// blanks around keys and values ignored, "#" starting a comment to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using SettingPairs = std::vector<std::pair<std::string, std::string>>;

// false with the first bad piece named in error ("'fill' has no value").
bool ParseSettingsText(std::string_view text, SettingPairs& out, std::string& error);

// A finite decimal number and nothing else, read the same in every locale.
bool ReadNumber(std::string_view text, double& out);

// Reads a number for a setting, checked against its range; false with a reason in error.
bool SettingNumber(const std::string& key, const std::string& value, double min, double max,
                   double& out, std::string& error);
