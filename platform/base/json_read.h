// JSON read from files that may be hostile or damaged: the saved preferences, the
// language files, anything a player can edit.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Parses text in time linear in its length, refusing arrays and objects nested more than
// maxDepth levels (the outermost one is level 1) before anything is built; every error of
// the JSON library is caught. std::nullopt with the reason in error when it does not parse:
// "nested deeper than N levels" or "not JSON: " and the parser's own words.
std::optional<nlohmann::json> ParseJson(std::string_view text, int maxDepth, std::string& error);
