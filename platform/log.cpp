// The debug log's sinks: standard error, log.txt and the capture.
#include "platform/log.h"

#include <cstdio>
#include <iostream>

namespace {
struct LogState {
    std::vector<LogLine> captured;
    std::FILE* file = nullptr;
    bool echo = true;
    std::function<void(LogLevel, std::string_view)> listener;
};
// Built on the first call, so a Write from another file's static initializer already finds it
// constructed.
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    s.captured.push_back({level, std::string(text)});
    if (s.echo) std::cerr << "[" << LevelName(level) << "] " << text << '\n';
    if (s.file) {
        // A string_view need not end in a null, so the precision limits the read: a five-character
        // text prints at most five characters.
        std::fprintf(s.file, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()),
                     text.data());
        // Flushed per line so that a later crash does not lose it in the stdio buffer.
        std::fflush(s.file);
    }
    // Runs last, so the line is already in Captured(); a listener that itself writes re-enters
    // Write.
    if (s.listener) s.listener(level, text);
}

void Log::SetFile(const std::string& path) {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    // A failed open also leaves null, and Write then skips the file.
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Log::SetEcho(bool on) { State().echo = on; }
// This is the live list: a later Write may reallocate it and invalidate iterators.
const std::vector<LogLine>& Log::Captured() { return State().captured; }
void Log::ClearCapture() { State().captured.clear(); }

int Log::Count(std::string_view text) {
    int n = 0;
    for (const LogLine& line : State().captured) n += line.text == text ? 1 : 0;
    return n;
}

int Log::Count(LogLevel level, std::string_view text) {
    int n = 0;
    for (const LogLine& line : State().captured) n += (line.level == level && line.text == text) ? 1 : 0;
    return n;
}

void Log::SetListener(std::function<void(LogLevel, std::string_view)> listener) {
    State().listener = std::move(listener);
}
