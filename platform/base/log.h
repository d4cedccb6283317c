// The debug log: info, warning and error lines to log.txt in the data folder and to the
// trace; standard error shows warnings and errors (every line when the console level is
// Info, the program's --verbose). Tests can also have every line kept in memory.
#pragma once

#include <cstddef>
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
    // log.txt moves to log.txt.1 (replacing the one before) once it reaches this size.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);
    // A warning written only the first time its key comes up in a run: a fault in the data
    // that would otherwise repeat every frame. ResetOnceWarnings forgets the keys seen.
    static void WarningOnce(std::string_view key, std::string_view text);
    static void ResetOnceWarnings();

    // Appends to the file at path (log.txt in the data folder); an empty path closes it.
    // Only a regular file is written: a symbolic link, a FIFO or a folder of that name is
    // refused with a warning and the log goes on without a file. A file at maxBytes or
    // more is rotated first. False when no file could be opened.
    static bool SetFile(const std::string& path, std::size_t maxBytes = kMaxFileBytes);
    // Lines at or above the level go to standard error too (default: Warning).
    static void SetConsoleLevel(LogLevel minimum);
    // Standard error off altogether, whatever the level (tests keep it quiet).
    static void SetEcho(bool on);

    // Every line written since the last ClearCapture(), in order, while Recording is on
    // (tests only; see platform/base/recording.h).
    static const std::vector<LogLine>& Captured();
    static void ClearCapture();
    // How many captured lines have exactly this text (any level when level is omitted).
    static int Count(std::string_view text);
    static int Count(LogLevel level, std::string_view text);

    // One listener (the trace writer) sees every line as it is written.
    static void SetListener(std::function<void(LogLevel, std::string_view)> listener);
    // And one more hears the error lines only (the analytics' error events). An error
    // logged while it runs is written but not handed to it again.
    static void SetErrorListener(std::function<void(std::string_view)> listener);

    static const char* LevelName(LogLevel level);
};
