// The analytics client's names and the stand-in of a run without one.
#include "platform/analytics.h"

#include <mutex>
#include <utility>

// Turns the analytics enums into text and holds the one client shared by the whole process.
// Callers fetch it through Current, and Install replaces it. While none is installed, Current puts
// a NoAnalytics in place, whose methods do nothing, so callers need no null check. The mutex
// covers the shared pointer alone, not the calls made on the client.
const char* AnalyticsStatusName(AnalyticsProgressionStatus status) {
    switch (status) {
        case AnalyticsProgressionStatus::Start:
            return "Start";
        case AnalyticsProgressionStatus::Complete:
            return "Complete";
        case AnalyticsProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new status is not handled.
    return "";
}

const char* AnalyticsSeverityName(AnalyticsErrorSeverity severity) {
    switch (severity) {
        case AnalyticsErrorSeverity::Debug:
            return "Debug";
        case AnalyticsErrorSeverity::Info:
            return "Info";
        case AnalyticsErrorSeverity::Warning:
            return "Warning";
        case AnalyticsErrorSeverity::Error:
            return "Error";
        case AnalyticsErrorSeverity::Critical:
            return "Critical";
    }
    return "";
}

const char* AnalyticsFlowName(AnalyticsFlowType flow) {
    // Anything other than Source reads as Sink.
    return flow == AnalyticsFlowType::Source ? "Source" : "Sink";
}

namespace {
class NoAnalytics : public AnalyticsClient {
  public:
    void Initialize() override {}
    void AddDesignEvent(const std::string&) override {}
    void AddDesignEvent(const std::string&, float) override {}
    void AddProgressionEvent(AnalyticsProgressionStatus, const std::string&) override {}
    void AddProgressionEvent(AnalyticsProgressionStatus, const std::string&,
                             const std::string&) override {}
    void AddErrorEvent(AnalyticsErrorSeverity, const std::string&) override {}
    void AddResourceEvent(AnalyticsFlowType, const std::string&, float, const std::string&,
                          const std::string&) override {}
};

std::mutex installMutex;
// Returns a reference to the shared pointer itself, so a caller must hold installMutex for as long
// as it reads or replaces it.
std::shared_ptr<AnalyticsClient>& Installed() {
    static std::shared_ptr<AnalyticsClient> client;
    return client;
}
}  // namespace

std::shared_ptr<AnalyticsClient> AnalyticsClient::Current() {
    std::lock_guard lock(installMutex);
    auto& c = Installed();
    // Also runs after Install was given null, so that call amounts to a return to the silent
    // client.
    if (!c) c = std::make_shared<NoAnalytics>();
    // The caller gets its own shared pointer, which keeps the client alive even if Install
    // replaces it meanwhile.
    return c;
}

void AnalyticsClient::Install(std::shared_ptr<AnalyticsClient> client) {
    // Declared before the inner block so that it outlives the lock. If it holds the last
    // reference, the destructor runs with the mutex free and could call Current without a
    // deadlock.
    std::shared_ptr<AnalyticsClient> old;
    {
        std::lock_guard lock(installMutex);
        old = std::exchange(Installed(), std::move(client));
    }
    // The old client goes here, outside the lock: it writes what it still holds.
}
