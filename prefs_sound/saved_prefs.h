// Every key the game keeps between runs, in one place: its exact text, its kind and the
// default a reader gets when it is missing, with the accessors that read and write the
// store on every access (nothing is cached). Yes/no settings are "true"/"false" strings,
// on only when exactly "true".
#pragma once

#include <string>
#include <vector>

#include "platform/base/motion.h"
#include "platform/base/pref_store.h"

namespace PrefKey {
inline constexpr const char* HighScore = "HighScore";
inline constexpr const char* MaxUnlockLevels = "MaxUnlockLevels";
inline constexpr const char* SelectedCandies = "SelectedCandies";
inline constexpr const char* PowerUp1 = "PowerUp1";
inline constexpr const char* PowerUp2 = "PowerUp2";
inline constexpr const char* PowerUp3 = "PowerUp3";
inline constexpr const char* SoundVolume = "SoundVolume";
inline constexpr const char* MusicVolume = "MusicVolume";
inline constexpr const char* Vibration = "Vibration";
inline constexpr const char* Language = "LANGUAGE";
inline constexpr const char* LanguageIndex = "LANGUAGE_Index";
inline constexpr const char* PlayerName = "PlayerName";
// The random id the leaderboard knows this player by, made with the first game sent.
inline constexpr const char* LeaderboardPlayer = "LeaderboardPlayer";
inline constexpr const char* ProfilePhoto = "ProfilePhoto";
inline constexpr const char* RateUsPressed = "RateUsPressed";
inline constexpr const char* UserRated = "USER_RATED";
// Assists and comfort, all off until the player turns them on.
inline constexpr const char* ClockAssist = "ClockAssist";  // "normal", "double" or "off"
inline constexpr const char* OverflowWarning = "OverflowWarning";
inline constexpr const char* LongerGrace = "LongerGrace";
inline constexpr const char* RelaxedFreePlay = "RelaxedFreePlay";
inline constexpr const char* ReduceMotion = Motion::kPrefKey;  // unset: as the system asks
inline constexpr const char* ShowNextCandy = "ShowNextCandy";
// How large every screen's text is drawn: 100, 125, 150 or 200 (percent).
inline constexpr const char* TextSize = "TextSize";
// The player's keys for a running game (frontend/key_bindings.h): "moveLeft=Left,...".
inline constexpr const char* KeyBindings = "KeyBindings";
// "true" once the player has closed the how-to-play panel of the first game.
inline constexpr const char* HowToPlaySeen = "HowToPlaySeen";
// The player's statistics, counted when a game ends (rules/player_stats.h is their one
// writer). All ints, 0 until the first game: a save from before them reads as no games.
inline constexpr const char* StatsGamesFreeStyle = "StatsGamesFreeStyle";
inline constexpr const char* StatsGamesTimeChallenge = "StatsGamesTimeChallenge";
inline constexpr const char* StatsGamesStages = "StatsGamesStages";
inline constexpr const char* StatsWinsTimeChallenge = "StatsWinsTimeChallenge";
inline constexpr const char* StatsWinsStages = "StatsWinsStages";
inline constexpr const char* StatsBestFreeStyle = "StatsBestFreeStyle";  // score
inline constexpr const char* StatsBestStages = "StatsBestStages";        // score
// The time challenge's quickest win, in whole seconds of play (0: no win yet).
inline constexpr const char* StatsQuickestWin = "StatsQuickestWin";
inline constexpr const char* StatsMerges = "StatsMerges";
inline constexpr const char* StatsBiggestCandy = "StatsBiggestCandy";  // its value, 0: none
inline constexpr const char* StatsSecondsPlayed = "StatsSecondsPlayed";
// The daily game: the UTC date of the last counted try ("YYYY-MM-DD", "" before the first),
// that try's score, the best counted score and the days in a row with a counted try.
inline constexpr const char* DailyDate = "DailyDate";
inline constexpr const char* DailyScore = "DailyScore";
inline constexpr const char* DailyBest = "DailyBest";
inline constexpr const char* DailyStreak = "DailyStreak";
}  // namespace PrefKey

struct PrefKeyInfo {
    const char* key;
    PrefKind kind;
    int intDefault;
    float floatDefault;
    const char* stringDefault;
};

// Every key with its kind and reading default. "PlayerName" has no default of
// its own (its existence is what counts; it shows "Zembo" when missing); "ProfilePhoto"
// reads 100 first, meaning no picture chosen yet.
const std::vector<PrefKeyInfo>& AllPrefKeys();

class SavedPrefs {
  public:
    static constexpr int kNoProfilePhoto = 100;
    static constexpr const char* kDefaultPlayerName = "Zembo";
    // The most characters a name holds, typed or saved, as a player counts them (a flag, an
    // emoji with its skin tone, a letter with its accents: one each).
    static constexpr int kPlayerNameLimit = 16;

    // The saved name as the name field would have taken it: tabs and line breaks as spaces,
    // other control characters and invalid UTF-8 dropped, runs of marks bounded, cut to
    // kPlayerNameLimit whole characters; kDefaultPlayerName when none is saved or nothing is
    // left. A saved name that had to change is stored cleaned, and said once for the run (the
    // log shows it escaped).
    static std::string PlayerName();

    static int HighScore();
    static void SetHighScore(int v);
    static int MaxUnlockLevels();
    static void SetMaxUnlockLevels(int v);
    static int CandiesPack();  // "SelectedCandies", 1-based
    static void SetCandiesPack(int v);
    static int PowerUpCount(int index);  // index 1, 2, 3
    static void SetPowerUpCount(int index, int v);
    static float SoundVolume();
    static void SetSoundVolume(float v);
    static float MusicVolume();
    static void SetMusicVolume(float v);
    static std::string isVibrationOn();  // the stored text
    static void SetVibration(const std::string& v);
    static bool VibrationEnabled() { return IsOn(isVibrationOn()); }
    static std::string Language();
    static void SetLanguage(const std::string& name);
    static bool ShowNextCandy();  // the dropper's preview of the next candy; on by default
    static void SetShowNextCandy(bool on);
    static int LanguageIndex();
    static void SetLanguageIndex(int index);

    // The time challenge's clock: "normal", "double" (twice the time) or "off" (no clock);
    // anything else reads "normal".
    static std::string ClockAssist();
    static void SetClockAssist(const std::string& mode);
    static bool OverflowWarning();  // the line and the candy pulse before the jar fails
    static void SetOverflowWarning(bool on);
    static bool LongerGrace();  // the warning lasts three seconds instead of one
    static void SetLongerGrace(bool on);
    static bool RelaxedFreePlay();  // free play without the stock limit
    static void SetRelaxedFreePlay(bool on);
    // Any assist that changes how a game is won or lost (reduced motion does not).
    static bool AnyAssistOn();
    // Those assists that are on, by name: "clock-double" or "clock-off", "warning",
    // "longer-grace", "relaxed" (none: empty). A game's recording carries them.
    static std::vector<std::string> AssistsOn();
    static bool HowToPlaySeen();
    static void SetHowToPlaySeen();
    // The text size in percent: one of kTextSizes; anything else reads 100.
    static constexpr int kTextSizes[] = {100, 125, 150, 200};
    static int TextSize();
    static void SetTextSize(int percent);

    // Exactly "true" is on; "TRUE", "" and anything else is off.
    static bool IsOn(const std::string& text) { return text == "true"; }

    // A stored value that picks one of count entries of a table, counted from first (0 for
    // an index, 1 for a pack number): answers the 0-based index, or 0 (the first entry)
    // when the value is outside first..first + count - 1, with one warning per key for the
    // run that names the stored value. Any int is safe, so a hand-edited or damaged file
    // never makes a reader overflow or index past its table.
    static int IndexInTable(const char* key, int storedValue, int count, int first = 0);
    static void ResetWarnings();
};
