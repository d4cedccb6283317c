// Counting the player's statistics when a game ends, and reading them back.
#include "rules/player_stats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "platform/base/calendar.h"
#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/daily_game.h"
#include "rules/game_recorder.h"
#include "rules/game_recording.h"

namespace {
// Keeps running totals of finished games in the saved preferences: Count adds one ended game to
// them, and Read gathers them for showing, with the daily streak worked out beside them. Both find
// a mode's keys in one table and read counts through ReadCount, which turns a negative value into
// 0. A mode's best comes from its own key once that exists, and before that from the recording
// kept as its best. Count cannot tell a repeated game from a new one, so it must be called once
// per game.
struct ModeKeys {
    const char* games;
    const char* wins;  // nullptr: the mode has no wins
    const char* best;
};

const ModeKeys& KeysOf(GameMode mode) {
    // Indexed by the mode's number, so the rows must stay in the enum's order. The time
    // challenge's best is its quickest win, where lower is better.
    static const ModeKeys keys[3] = {
        {PrefKey::StatsGamesFreeStyle, nullptr, PrefKey::StatsBestFreeStyle},
        {PrefKey::StatsGamesTimeChallenge, PrefKey::StatsWinsTimeChallenge,
         PrefKey::StatsQuickestWin},
        {PrefKey::StatsGamesStages, PrefKey::StatsWinsStages, PrefKey::StatsBestStages},
    };
    return keys[static_cast<int>(mode)];
}

int ReadCount(const char* key) {
    // A null key reads as 0, which gives the free mode its wins without a special case in the
    // callers.
    return key ? std::max(0, PlayerPrefs::GetInt(key, 0)) : 0;
}

// Sums never wrap: a count that would pass INT_MAX stays there.
int Add(int a, long long b) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, 0, INT_MAX));
}

// The best of a save made before bests were counted: the game kept as the mode's best.
int KeptBest(GameMode mode) {
    const std::optional<GameRecording> kept = GameRecorder::Kept(GameRecorder::BestFileName(mode));
    if (!kept) return 0;
    if (mode != GameMode::TimeChallenge) return std::max(0, kept->score);
    // A time only counts for a game that was won.
    if (kept->outcome != "win") return 0;
    // Frames become seconds at 60 a second: 5430 frames are 90.5 seconds, kept as 91.
    return static_cast<int>(std::lround(kept->frames / 60.0));
}

int BestOf(GameMode mode) {
    const char* key = KeysOf(mode).best;
    // Asks whether the key exists, not whether it is above 0, so a stored 0 also ends the look
    // into the kept recording.
    if (PlayerPrefs::HasKey(key)) return ReadCount(key);
    return KeptBest(mode);
}

// In the same order as the rows in KeysOf, as both are indexed by the mode's number.
const char* kModes[3] = {"FreeStyle", "TimeChallenge", "Stages"};
}  // namespace

PlayerStatsSnapshot PlayerStats::Read() {
    PlayerStatsSnapshot s;
    for (int m = 0; m < 3; ++m) {
        const GameMode mode = static_cast<GameMode>(m);
        const ModeKeys& keys = KeysOf(mode);
        s.modes[m].games = ReadCount(keys.games);
        s.modes[m].wins = ReadCount(keys.wins);
        s.modes[m].best = BestOf(mode);
    }
    s.merges = ReadCount(PrefKey::StatsMerges);
    s.biggestCandy = ReadCount(PrefKey::StatsBiggestCandy);
    s.secondsPlayed = ReadCount(PrefKey::StatsSecondsPlayed);
    s.dailyStreak = std::max(0, DailyGame::StreakOn(DailyGame::Load(), Calendar::Today()));
    return s;
}

void PlayerStats::Count(const FinishedGame& game) {
    const ModeKeys& keys = KeysOf(game.mode);
    const bool won = game.outcome == "win";
    const int games = Add(ReadCount(keys.games), 1);
    PlayerPrefs::SetInt(keys.games, games);
    int wins = ReadCount(keys.wins);
    // The assignment inside the call keeps the new number for the trace line below; a mode without
    // wins stays at 0.
    if (won && keys.wins) PlayerPrefs::SetInt(keys.wins, wins = Add(wins, 1));

    // Rounded once, so the best time and the total played use the same number; the clamp comes
    // before the cast to keep it within int.
    const int seconds = static_cast<int>(std::clamp<double>(std::round(game.seconds), 0, INT_MAX));
    int best = BestOf(game.mode);
    bool better = false;
    // In the time challenge a win counts when it is quicker, or when best is 0, meaning none yet.
    // Elsewhere a higher score counts, unless the game was left.
    if (game.mode == GameMode::TimeChallenge)
        better = won && (best == 0 || seconds < best);
    else
        better = game.outcome != "left" && game.score > best;
    // A win that rounds to 0 seconds is stored as 1, because 0 would read as no win yet.
    if (better) best = game.mode == GameMode::TimeChallenge ? std::max(seconds, 1) : game.score;
    // Written every time, so that a best taken over from replays/ is the key's from now on.
    PlayerPrefs::SetInt(keys.best, best);

    const int merges = Add(ReadCount(PrefKey::StatsMerges), std::max(0, game.merges));
    PlayerPrefs::SetInt(PrefKey::StatsMerges, merges);
    // A maximum, not a sum: a game whose largest candy is smaller leaves the saved value as it is.
    const int biggest = std::max(ReadCount(PrefKey::StatsBiggestCandy), game.biggestCandy);
    PlayerPrefs::SetInt(PrefKey::StatsBiggestCandy, biggest);
    const int played = Add(ReadCount(PrefKey::StatsSecondsPlayed), seconds);
    PlayerPrefs::SetInt(PrefKey::StatsSecondsPlayed, played);

    Trace::Emit("stats", {{"action", "counted"},
                          {"mode", kModes[static_cast<int>(game.mode)]},
                          {"outcome", game.outcome},
                          {"games", games},
                          {"wins", wins},
                          {"best", best},
                          {"newBest", better},
                          {"merges", merges},
                          {"biggestCandy", biggest},
                          {"secondsPlayed", played}});
}

void PlayerStats::TraceShown(const PlayerStatsSnapshot& s) {
    Trace::Emit("stats", {{"action", "shown"},
                          {"games", s.games()},
                          {"merges", s.merges},
                          {"biggestCandy", s.biggestCandy},
                          {"secondsPlayed", s.secondsPlayed},
                          {"dailyStreak", s.dailyStreak}});
}
