// The three ways to play and the scenes that play them.
#pragma once

enum class GameMode { FreeStyle = 0, TimeChallenge = 1, Stages = 2 };

namespace SceneName {
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* FreeMode = "FreeMode";
inline constexpr const char* TimeBased = "TimeBased";
inline constexpr const char* Levels = "Levels";
inline constexpr const char* MainGameScene = "MainGameScene";
}  // namespace SceneName
