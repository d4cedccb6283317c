// Trace lines, flushed as they are written so a crash keeps what led to it.
#include "platform/base/trace.h"

#include <cstdio>

#include "platform/base/time.h"

namespace {
std::FILE* traceFile = nullptr;
}

bool Trace::Open(const std::string& path) {
    Close();
    traceFile = std::fopen(path.c_str(), "w");
    return traceFile != nullptr;
}

void Trace::Close() {
    if (traceFile) std::fclose(traceFile);
    traceFile = nullptr;
}

bool Trace::Enabled() {
    return traceFile != nullptr;
}

void Trace::Emit(const std::string& event, const nlohmann::json& fields) {
    if (!traceFile) return;
    nlohmann::json line = {{"t", Time::time}, {"frame", Time::frameCount}, {"event", event}};
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(traceFile, "%s\n", text.c_str());
    std::fflush(traceFile);
}
