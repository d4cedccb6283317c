// The debug log: info, warning and error lines to standard error and to log.txt in
// the data folder, plus an in-memory capture that tests read.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Opens (appends to) log.txt in that folder; an empty path closes the file.
    static void SetFile(const std::string& path);
    // Lines also go to standard error unless this is turned off (tests keep it quiet).
    static void SetEcho(bool on);

    // Every line written since the last ClearCapture(), in order.
    static const std::vector<LogLine>& Captured();
    static void ClearCapture();
    // How many captured lines have exactly this text (any level when level is omitted).
    static int Count(std::string_view text);
    static int Count(LogLevel level, std::string_view text);

    // One listener (the trace writer) sees every line as it is written.
    static void SetListener(std::function<void(LogLevel, std::string_view)> listener);

    static const char* LevelName(LogLevel level);
};
