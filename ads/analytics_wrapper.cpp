// Forwarding the game's events to the analytics client.
#include "ads/analytics_wrapper.h"

#include "platform/base/log.h"
#include "platform/base/trace.h"
#include "platform/scene/scene.h"

namespace {
// The track operations call this before they call the client. Only the category and one id are
// traced; values, reasons, severities and amounts go to the client alone.
void TraceEvent(const char* category, const std::string& id) {
    Trace::Emit("analytics", {{"category", category}, {"id", id}});
}
}  // namespace

// The client is initialised before the error listener is set, so errors logged during
// initialisation do not become events. A later wrapper returns before either step.
void AnalyticsWrapper::Awake() {
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
    InitializeAnalytics();
    // The failures the game logs at error level are the analytics' error events.
    Log::SetErrorListener([](std::string_view text) {
        // Nothing in TrackErrorEvent should log at error level, as that line would come straight
        // back into this listener. The text is copied because the listener is handed only a view
        // of it.
        TrackErrorEvent(AnalyticsErrorSeverity::Error, std::string(text));
    });
}

void AnalyticsWrapper::OnDestroy() {
    // A surplus wrapper that is being destroyed must not remove the listener, which belongs to the
    // wrapper that stays.
    if (instance.get() != this) return;
    Log::SetErrorListener(nullptr);
    instance = Ref<AnalyticsWrapper>();
}

void AnalyticsWrapper::InitializeAnalytics() {
    AnalyticsClient::Current()->Initialize();
}

void AnalyticsWrapper::TrackCustomEvent(const std::string& eventName, const std::string& key,
                                        const std::string& value) {
    // The parts are joined as they are: "shop", "item" and "medkit" give "shop:item:medkit". A
    // colon inside a part would add a level, and an empty part leaves two colons together.
    const std::string id = eventName + ":" + key + ":" + value;
    TraceEvent("design", id);
    AnalyticsClient::Current()->AddDesignEvent(id);
}

void AnalyticsWrapper::TrackCustomEvent(const std::string& eventName, float eventValue) {
    TraceEvent("design", eventName);
    AnalyticsClient::Current()->AddDesignEvent(eventName, eventValue);
}

void AnalyticsWrapper::TrackLevelStart(const std::string& levelName) {
    TraceEvent("progression", levelName);
    AnalyticsClient::Current()->AddProgressionEvent(AnalyticsProgressionStatus::Start, levelName);
}

// The reason reaches only the client. In the trace a start, a failure and a completion of the same
// level look alike, since none of them records the status.
void AnalyticsWrapper::TrackLevelFail(const std::string& levelName, const std::string& reason) {
    TraceEvent("progression", levelName);
    AnalyticsClient::Current()->AddProgressionEvent(AnalyticsProgressionStatus::Fail, levelName,
                                                    reason);
}

void AnalyticsWrapper::TrackLevelComplete(const std::string& levelName) {
    TraceEvent("progression", levelName);
    AnalyticsClient::Current()->AddProgressionEvent(AnalyticsProgressionStatus::Complete,
                                                    levelName);
}

void AnalyticsWrapper::TrackErrorEvent(AnalyticsErrorSeverity severity,
                                       const std::string& message) {
    TraceEvent("error", message);
    AnalyticsClient::Current()->AddErrorEvent(severity, message);
}

void AnalyticsWrapper::TrackResourceEvent(AnalyticsFlowType flowType, const std::string& currency,
                                          float amount, const std::string& itemType,
                                          const std::string& itemId) {
    TraceEvent("resource", itemId);
    AnalyticsClient::Current()->AddResourceEvent(flowType, currency, amount, itemType, itemId);
}

// This logs at info level, so the line does not come back as an error event through the listener
// set in Awake.
void AnalyticsWrapper::DebugLog(const std::string& message) {
    Log::Info(kLogPrefix + message);
}
