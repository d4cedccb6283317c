// The analytics client's names and the stand-in of a run without one.
#include "platform/services/analytics.h"

#include <utility>

#include "platform/base/service_slot.h"

const char* AnalyticsStatusName(AnalyticsProgressionStatus status) {
    switch (status) {
        case AnalyticsProgressionStatus::Start:
            return "Start";
        case AnalyticsProgressionStatus::Complete:
            return "Complete";
        case AnalyticsProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value outside the enum, such as a cast integer. Without a default case,
    // compilers can warn when a new enumerator is not handled.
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

// Whatever is not Source reads as "Sink", so a third flow type would need its own branch.
const char* AnalyticsFlowName(AnalyticsFlowType flow) {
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

// One slot for the whole program, built at the first call.
ServiceSlot<AnalyticsClient, NoAnalytics>& Slot() {
    static ServiceSlot<AnalyticsClient, NoAnalytics> slot;
    return slot;
}
}  // namespace

std::shared_ptr<AnalyticsClient> AnalyticsClient::Current() {
    return Slot().Current();
}
// The old client goes outside the lock, writing what it still holds.
void AnalyticsClient::Install(std::shared_ptr<AnalyticsClient> client) {
    Slot().Install(std::move(client));
}
