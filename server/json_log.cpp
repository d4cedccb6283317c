/*
 * Builds each event as one JSON object, then writes and flushes it under a process-wide lock, so
 * lines from different threads do not mix.
 */
#include "server/json_log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

void LogEvent(const std::string& level, const std::string& event, nlohmann::json fields) {
    static std::mutex mutex;  // one line at a time from every thread
    if (!fields.is_object()) fields = nlohmann::json::object();
    fields["ts"] =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    fields["level"] = level;
    fields["event"] = event;
    // Invalid UTF-8 is replaced here; the default handler would throw.
    const std::string line =
        fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}
