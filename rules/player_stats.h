// The player's statistics: games played and won per mode, each mode's best, every merge,
// the biggest candy ever made and the time played, with the daily game's streak beside them
// (the daily game keeps that one, rules/daily_game.h). They are counted once per game, when it
// ends (won, lost, or left after a first drop), from what the game's recorder saw; a game
// watched back from a recording counts nothing. This is the one writer of the "Stats" keys
// (prefs_sound/saved_prefs.h); everything else reads them through Read().
#pragma once

#include <string>

#include "rules/game_mode.h"

struct ModeStats {
    int games = 0;  // ended: won, lost or left after a first drop
    int wins = 0;   // the free mode has none: it only ends
    // Free mode and levels: the highest score; the time challenge: the quickest win in
    // seconds. 0 with none yet.
    int best = 0;
};

struct PlayerStatsSnapshot {
    ModeStats modes[3];  // by GameMode
    int merges = 0;
    int biggestCandy = 0;  // the value, 0 before the first merge
    int secondsPlayed = 0;
    // The daily game's days in a row as they stand today (0 once a day was missed).
    int dailyStreak = 0;
    int games() const { return modes[0].games + modes[1].games + modes[2].games; }
    const ModeStats& of(GameMode mode) const { return modes[static_cast<int>(mode)]; }
};

// One game as it ended.
struct FinishedGame {
    GameMode mode = GameMode::FreeStyle;
    std::string outcome;  // "win", "fail" or "left"
    int score = 0;
    int merges = 0;
    int biggestCandy = 0;  // the largest candy made in it, by a merge or a power-up
    double seconds = 0;    // game time from its start to its end, pauses left out
};

class PlayerStats {
  public:
    // The saved statistics. A stored value below 0 (a hand-edited file) reads as 0. A save
    // from before a mode's best was counted shows the best game kept in replays/ instead,
    // so a player's earlier best is not lost with the update.
    static PlayerStatsSnapshot Read();
    // Counts one game and saves it at once, with a `stats` trace line.
    static void Count(const FinishedGame& game);
    // The `stats` trace line of the panel that shows them.
    static void TraceShown(const PlayerStatsSnapshot& stats);
};
