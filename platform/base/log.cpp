// The debug log's sinks: standard error, log.txt with its one older generation, and the
// tests' capture.
#include "platform/base/log.h"

#include "platform/base/files.h"
#include "platform/base/recording.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

namespace {
struct LogState {
    std::vector<LogLine> captured;
    bool echo = true;
    LogLevel consoleLevel = LogLevel::Warning;
    int fd = -1;
    std::string path;
    std::size_t maxBytes = Log::kMaxFileBytes;
    std::size_t bytes = 0;  // the file's size as far as this run knows
    std::function<void(LogLevel, std::string_view)> listener;
    std::set<std::string, std::less<>> warnedOnce;  // keys of WarningOnce already written
    std::function<void(std::string_view)> errorListener;
    bool inErrorListener = false;  // an error logged while one is reported is not reported
};
LogState& State() {
    static LogState state;
    return state;
}

void CloseFile(LogState& s) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    s.bytes = 0;
}

// log.txt becomes log.txt.1 and a fresh log.txt is opened. Renaming never follows a link:
// a link planted at log.txt.1 is simply replaced.
bool Rotate(LogState& s, std::string& error) {
    CloseFile(s);
    const std::string older = s.path + ".1";
    if (std::rename(s.path.c_str(), older.c_str()) != 0 && errno != ENOENT) {
        error = std::string("it cannot be moved to ") + older + ": " + std::strerror(errno);
        return false;
    }
    s.fd = OpenRegularForAppending(s.path, error, false, &s.bytes);
    return s.fd >= 0;
}

// "" or the system's words for why the text is not all in the file.
std::string WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) return "nothing could be written";
        done += static_cast<size_t>(n);
    }
    return "";
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (Recording::On()) s.captured.push_back({level, std::string(text)});
    if (s.echo && level >= s.consoleLevel)
        std::cerr << "[" << LevelName(level) << "] " << text << '\n';
    if (s.fd >= 0) {
        std::string line = std::string("[") + LevelName(level) + "] ";
        line.append(text);
        line += '\n';
        std::string error = WriteAll(s.fd, line);
        if (!error.empty()) {
            // A full disk: one warning, and the log goes on on the console only, so every
            // later line is not one more failed write.
            const std::string path = s.path;
            CloseFile(s);
            s.path.clear();
            Write(LogLevel::Warning, "The log file " + path + " could not be written (" + error +
                                         "); the log goes on without a file");
            if (s.listener) s.listener(level, text);
            return;
        }
        s.bytes += line.size();
        if (s.bytes >= s.maxBytes && !Rotate(s, error)) {
            const std::string path = s.path;
            s.path.clear();
            Write(LogLevel::Warning, "The log file " + path + " was not rotated (" + error +
                                         "); the log goes on without a file");
        }
    }
    if (s.listener) s.listener(level, text);
    if (level == LogLevel::Error && s.errorListener && !s.inErrorListener) {
        s.inErrorListener = true;
        // A copy: the listener may replace itself while it runs.
        const auto listener = s.errorListener;
        listener(text);
        s.inErrorListener = false;
    }
}

bool Log::SetFile(const std::string& path, std::size_t maxBytes) {
    LogState& s = State();
    CloseFile(s);
    s.path = path;
    s.maxBytes = maxBytes;
    if (path.empty()) return false;
    std::string error;
    s.fd = OpenRegularForAppending(path, error, false, &s.bytes);
    if (s.fd >= 0 && s.bytes >= maxBytes) Rotate(s, error);
    if (s.fd >= 0) return true;
    s.path.clear();
    Warning("The log file " + path + " cannot be written (" + error +
            "); the log goes on without a file");
    return false;
}

void Log::SetConsoleLevel(LogLevel minimum) {
    State().consoleLevel = minimum;
}
void Log::SetEcho(bool on) {
    State().echo = on;
}

const std::vector<LogLine>& Log::Captured() {
    return State().captured;
}

void Log::WarningOnce(std::string_view key, std::string_view text) {
    if (State().warnedOnce.emplace(key).second) Warning(text);
}

void Log::ResetOnceWarnings() {
    State().warnedOnce.clear();
}

void Log::ClearCapture() {
    // Swapped away, so a long capture gives its memory back.
    std::vector<LogLine>().swap(State().captured);
}

int Log::Count(std::string_view text) {
    int n = 0;
    for (const LogLine& line : State().captured) n += line.text == text ? 1 : 0;
    return n;
}

int Log::Count(LogLevel level, std::string_view text) {
    int n = 0;
    for (const LogLine& line : State().captured)
        n += (line.level == level && line.text == text) ? 1 : 0;
    return n;
}

void Log::SetListener(std::function<void(LogLevel, std::string_view)> listener) {
    State().listener = std::move(listener);
}

void Log::SetErrorListener(std::function<void(std::string_view)> listener) {
    State().errorListener = std::move(listener);
}
