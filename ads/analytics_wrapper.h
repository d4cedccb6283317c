// The game's door to the analytics client: one for the whole run, which initialises the
// client once, and class-wide track operations that forward events to it. The game's own
// events and their names are in ads/game_analytics.h; error lines of the log become error
// events while the wrapper lives.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/services/analytics.h"

class AnalyticsWrapper : public Component {
  public:
    // What DebugLog lines start with.
    static constexpr const char* kLogPrefix = "[LocalAnalytics] ";

    // A design event "eventName:key:value".
    static void TrackCustomEvent(const std::string& eventName, const std::string& key,
                                 const std::string& value);
    static void TrackCustomEvent(const std::string& eventName, float eventValue);
    static void TrackLevelStart(const std::string& levelName);
    static void TrackLevelFail(const std::string& levelName, const std::string& reason);
    static void TrackLevelComplete(const std::string& levelName);
    static void TrackErrorEvent(AnalyticsErrorSeverity severity, const std::string& message);
    static void TrackResourceEvent(AnalyticsFlowType flowType, const std::string& currency,
                                   float amount, const std::string& itemType,
                                   const std::string& itemId);
    // A debug log line of the analytics' own; nothing goes to the client.
    static void DebugLog(const std::string& message);

    // The first wrapper stays for the run and initialises the client; later ones go.
    void Awake() override;
    void OnDestroy() override;

  private:
    void InitializeAnalytics();

    static inline Ref<AnalyticsWrapper> instance;
};
