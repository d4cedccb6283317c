// The analytics client the game's wrapper forwards its events to: design, progression,
// error and resource events, the kinds and values of the usual game analytics services. A
// run installs one; until then a stand-in drops everything.
#pragma once

#include <memory>
#include <string>

enum class AnalyticsProgressionStatus { Start, Complete, Fail };
enum class AnalyticsErrorSeverity { Debug, Info, Warning, Error, Critical };
enum class AnalyticsFlowType { Source, Sink };

const char* AnalyticsStatusName(AnalyticsProgressionStatus status);  // "Start", ...
const char* AnalyticsSeverityName(AnalyticsErrorSeverity severity);  // "Debug", ...
const char* AnalyticsFlowName(AnalyticsFlowType flow);               // "Source", "Sink"

// Called from the game thread.
class AnalyticsClient {
  public:
    virtual ~AnalyticsClient() = default;

    virtual void Initialize() = 0;
    virtual void AddDesignEvent(const std::string& eventId) = 0;
    virtual void AddDesignEvent(const std::string& eventId, float value) = 0;
    virtual void AddProgressionEvent(AnalyticsProgressionStatus status,
                                     const std::string& progression01) = 0;
    virtual void AddProgressionEvent(AnalyticsProgressionStatus status,
                                     const std::string& progression01,
                                     const std::string& progression02) = 0;
    virtual void AddErrorEvent(AnalyticsErrorSeverity severity, const std::string& message) = 0;
    virtual void AddResourceEvent(AnalyticsFlowType flow, const std::string& currency, float amount,
                                  const std::string& itemType, const std::string& itemId) = 0;

    // The client of this run; Install(nullptr) goes back to the stand-in.
    static std::shared_ptr<AnalyticsClient> Current();
    static void Install(std::shared_ptr<AnalyticsClient> client);
};
