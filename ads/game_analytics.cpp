// The game's analytics events.
#include "ads/game_analytics.h"

#include <cstdio>

#include "ads/analytics_wrapper.h"

namespace GameAnalytics {

// Turns moments of play into calls on AnalyticsWrapper, keeping no state between them.
// ProgressionName builds the name, while GameStarted and GameEnded send whatever string they are
// given, so a game's start and end match only if the caller passes both the same one. The
// remaining functions fix an event's leading parts and fill in the rest from their arguments.
std::string ProgressionName(GameMode mode, int level, const std::string& target) {
    switch (mode) {
        case GameMode::FreeStyle:
            return SceneName::FreeMode;
        case GameMode::TimeChallenge:
            // An empty target still yields a full name, "TimeBased_none".
            return std::string(SceneName::TimeBased) + "_" + (target.empty() ? "none" : target);
        case GameMode::Stages: {
            char digits[16];
            // Pads to at least three digits: 7 gives "007", while 1000 keeps all four.
            std::snprintf(digits, sizeof digits, "%03d", level);
            return std::string(SceneName::Levels) + "_" + digits;
        }
    }
    // Reached only by a mode value outside the cases above.
    return SceneName::FreeMode;
}

void GameStarted(const std::string& progression) {
    AnalyticsWrapper::TrackLevelStart(progression);
}

void GameEnded(const std::string& progression, bool won, const std::string& reason, int score) {
    if (won)
        AnalyticsWrapper::TrackLevelComplete(progression);
    else
        AnalyticsWrapper::TrackLevelFail(progression, reason);
    // Sent after either outcome; a float holds whole scores exactly up to 16,777,216.
    AnalyticsWrapper::TrackCustomEvent("Score:" + progression, static_cast<float>(score));
}

void PowerUpUsed(int index) {
    AnalyticsWrapper::TrackCustomEvent("PowerUp", "Used", "PowerUp" + std::to_string(index));
}

void RewardedVideoOffered(const std::string& what) {
    AnalyticsWrapper::TrackCustomEvent("RewardedVideo", "Offered", what);
}

void RewardedVideo(const std::string& result, const std::string& slot) {
    AnalyticsWrapper::TrackCustomEvent("RewardedVideo", result, slot);
}

void PackChosen(int pack) {
    AnalyticsWrapper::TrackCustomEvent("Pack", "Chosen", std::to_string(pack));
}

void LanguageChosen(const std::string& language) {
    AnalyticsWrapper::TrackCustomEvent("Language", "Chosen", language);
}

void ReplayWatched(const std::string& mode) {
    AnalyticsWrapper::TrackCustomEvent("Replay", "Watched", mode);
}

void DailyStarted(bool counted) {
    AnalyticsWrapper::TrackCustomEvent("Daily", "Started", counted ? "Counted" : "Practice");
}

// The name is joined here because this overload takes one string and a number.
void DailyEnded(bool counted, int score) {
    AnalyticsWrapper::TrackCustomEvent(
        std::string("Daily:Score:") + (counted ? "Counted" : "Practice"),
        static_cast<float>(score));
}

}  // namespace GameAnalytics
