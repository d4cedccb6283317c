// Every key the game keeps between runs, in one place: its exact text, its kind and the
// default a reader gets when it is missing, with the accessors that read and write the
// store on every access (nothing is cached). Yes/no settings are "true"/"false" strings,
// on only when exactly "true".
#pragma once

#include <string>
#include <vector>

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
inline constexpr const char* ProfilePhoto = "ProfilePhoto";
inline constexpr const char* RateUsPressed = "RateUsPressed";
inline constexpr const char* UserRated = "USER_RATED";
}  // namespace PrefKey

struct PrefKeyInfo {
    const char* key;
    PrefKind kind;
    int intDefault;
    float floatDefault;
    const char* stringDefault;
};

// The fifteen keys with their kinds and reading defaults. "PlayerName" has no default of
// its own (its existence is what counts; it shows "Zembo" when missing); "ProfilePhoto"
// reads 100 first, meaning no picture chosen yet.
const std::vector<PrefKeyInfo>& AllPrefKeys();

class SavedPrefs {
  public:
    static constexpr int kNoProfilePhoto = 100;
    static constexpr const char* kDefaultPlayerName = "Zembo";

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
    static int LanguageIndex();
    static void SetLanguageIndex(int index);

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
