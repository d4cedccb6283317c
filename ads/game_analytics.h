// What the game tells its analytics, in one place: the names of its progression and design
// events, sent through the analytics wrapper's track operations. A game watched back from a
// recording counts as a replay watched, never as a game played.
//
// Progression names: "FreeMode", "TimeBased_64" (the target candy), "Levels_007" (the
// level, three digits so that names sort as the levels do). Design events join their parts
// with ":" (the wrapper's "eventName:key:value").
#pragma once

#include <string>

#include "rules/game_mode.h"

namespace GameAnalytics {

// The progression name of a game of this mode: the level (Stages) or the target candy's
// name (TimeChallenge) complete it.
std::string ProgressionName(GameMode mode, int level, const std::string& target);

// A game starts (progression start).
void GameStarted(const std::string& progression);
// A game ends: "win" is a progression complete, anything else a fail with the reason
// ("overflow", "stock", "time"). Its score goes with it as the design event
// "Score:<progression>" with the score as its number.
void GameEnded(const std::string& progression, bool won, const std::string& reason, int score);

void PowerUpUsed(int index);                         // PowerUp:Used:PowerUp<n>
void RewardedVideoOffered(const std::string& what);  // RewardedVideo:Offered:<what>
// The ad service's side: Shown, Rewarded, FailedToOpen (slot rewardedVideo or
// rewardedInterstitial), Unavailable (nothing loaded to show).
void RewardedVideo(const std::string& result, const std::string& slot);
void PackChosen(int pack);                         // Pack:Chosen:<n>
void LanguageChosen(const std::string& language);  // Language:Chosen:<language>
void ReplayWatched(const std::string& mode);       // Replay:Watched:<mode>
// The daily game: Daily:Started:<Counted|Practice> as it begins, and its score as the
// design event Daily:Score:<Counted|Practice> with the score as its number.
void DailyStarted(bool counted);
void DailyEnded(bool counted, int score);

}  // namespace GameAnalytics
