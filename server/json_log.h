// Structured logs: one JSON object a line on standard error, with the time, the level and
// what happened.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

void LogEvent(const std::string& level, const std::string& event, nlohmann::json fields = {});
