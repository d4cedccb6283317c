// Trace lines, flushed as they are written so a crash keeps what led to it.
#include "platform/base/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/log.h"
#include "platform/base/time.h"

namespace {
std::FILE* traceFile = nullptr;
std::string tracePath;
bool traceFailed = false;

// The first failed write: one warning naming the file and the error; no more lines are
// tried (the warning's own trace line among them).
void WriteFailed(int error) {
    if (traceFailed) return;
    traceFailed = true;
    Log::Warning("The trace file " + tracePath + " could not be written (" + std::strerror(error) +
                 "); the trace is incomplete");
}
}  // namespace

bool Trace::Open(const std::string& path) {
    Close();
    traceFailed = false;
    tracePath = path;
    traceFile = std::fopen(path.c_str(), "w");
    return traceFile != nullptr;
}

void Trace::Close() {
    if (traceFile && std::fclose(traceFile) != 0) WriteFailed(errno);
    traceFile = nullptr;
}

bool Trace::Enabled() {
    return traceFile != nullptr;
}

bool Trace::Failed() {
    return traceFailed;
}

void Trace::Emit(const std::string& event, const nlohmann::json& fields) {
    if (!traceFile || traceFailed) return;
    nlohmann::json line = {{"t", Time::time}, {"frame", Time::frameCount}, {"event", event}};
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), traceFile) != text.size() ||
        std::fflush(traceFile) != 0)
        WriteFailed(errno);
}
