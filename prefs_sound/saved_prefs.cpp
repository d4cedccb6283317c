// The saved keys over the preference store.
#include "prefs_sound/saved_prefs.h"

#include <cstdio>
#include <set>

#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/text_boundaries.h"
#include "platform/ui/input_field.h"

// Keeps the game's saved settings, scores and counts by passing each typed accessor straight to
// PlayerPrefs, with the default written into the read. A few readers check what they get back: an
// unknown clock mode or text size falls back to the default, a player name is cleaned, and
// IndexInTable turns a stored number into an index inside a table. The name check and the index
// check share one set of keys already warned about, so a bad value read over and over logs once
// until ResetWarnings. Yes/no settings are written as "true" or "false" and read through IsOn.
const std::vector<PrefKeyInfo>& AllPrefKeys() {
    // Each row gives the key, its kind, then the int, float and string defaults, of which only the
    // one matching the kind counts. The accessors below repeat their defaults as literals instead
    // of reading this table, so a changed default must be changed in both places.
    static const std::vector<PrefKeyInfo> keys = {
        {PrefKey::HighScore, PrefKind::Int, 0, 0, ""},
        {PrefKey::MaxUnlockLevels, PrefKind::Int, 1, 0, ""},
        {PrefKey::SelectedCandies, PrefKind::Int, 1, 0, ""},
        {PrefKey::PowerUp1, PrefKind::Int, 1, 0, ""},
        {PrefKey::PowerUp2, PrefKind::Int, 1, 0, ""},
        {PrefKey::PowerUp3, PrefKind::Int, 1, 0, ""},
        {PrefKey::SoundVolume, PrefKind::Float, 0, 1, ""},
        {PrefKey::MusicVolume, PrefKind::Float, 0, 1, ""},
        {PrefKey::Vibration, PrefKind::String, 0, 0, "true"},
        {PrefKey::Language, PrefKind::String, 0, 0, "English"},
        {PrefKey::LanguageIndex, PrefKind::Int, 0, 0, ""},
        {PrefKey::PlayerName, PrefKind::String, 0, 0, ""},
        {PrefKey::LeaderboardPlayer, PrefKind::String, 0, 0, ""},
        {PrefKey::ProfilePhoto, PrefKind::Int, SavedPrefs::kNoProfilePhoto, 0, ""},
        {PrefKey::RateUsPressed, PrefKind::String, 0, 0, "false"},
        {PrefKey::UserRated, PrefKind::String, 0, 0, ""},
        {PrefKey::ClockAssist, PrefKind::String, 0, 0, "normal"},
        {PrefKey::OverflowWarning, PrefKind::String, 0, 0, "false"},
        {PrefKey::LongerGrace, PrefKind::String, 0, 0, "false"},
        {PrefKey::RelaxedFreePlay, PrefKind::String, 0, 0, "false"},
        {PrefKey::ReduceMotion, PrefKind::String, 0, 0, ""},
        {PrefKey::ShowNextCandy, PrefKind::String, 0, 0, "true"},
        {PrefKey::HowToPlaySeen, PrefKind::String, 0, 0, "false"},
        {PrefKey::StatsGamesFreeStyle, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsGamesTimeChallenge, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsGamesStages, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsWinsTimeChallenge, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsWinsStages, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsBestFreeStyle, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsBestStages, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsQuickestWin, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsMerges, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsBiggestCandy, PrefKind::Int, 0, 0, ""},
        {PrefKey::StatsSecondsPlayed, PrefKind::Int, 0, 0, ""},
        {PrefKey::TextSize, PrefKind::Int, 100, 0, ""},
        {PrefKey::KeyBindings, PrefKind::String, 0, 0, ""},
        {PrefKey::DailyDate, PrefKind::String, 0, 0, ""},
        {PrefKey::DailyScore, PrefKind::Int, 0, 0, ""},
        {PrefKey::DailyBest, PrefKind::Int, 0, 0, ""},
        {PrefKey::DailyStreak, PrefKind::Int, 0, 0, ""},
    };
    return keys;
}

namespace {
// Maps the 1-based power-up number to its key. Other numbers give null, which both callers test
// before touching the store.
const char* PowerUpKey(int index) {
    switch (index) {
        case 1:
            return PrefKey::PowerUp1;
        case 2:
            return PrefKey::PowerUp2;
        case 3:
            return PrefKey::PowerUp3;
    }
    return nullptr;
}
// Holds the keys already warned about. Entries are compared as text, so equal keys held at
// different addresses count as one.
std::set<std::string>& WarnedKeys() {
    static std::set<std::string> warned;
    return warned;
}
}  // namespace

int SavedPrefs::HighScore() {
    return PlayerPrefs::GetInt(PrefKey::HighScore, 0);
}
// Stores whatever it is given, even a lower score; comparing with the old one is left to the
// caller.
void SavedPrefs::SetHighScore(int v) {
    PlayerPrefs::SetInt(PrefKey::HighScore, v);
}
int SavedPrefs::MaxUnlockLevels() {
    return PlayerPrefs::GetInt(PrefKey::MaxUnlockLevels, 1);
}
void SavedPrefs::SetMaxUnlockLevels(int v) {
    PlayerPrefs::SetInt(PrefKey::MaxUnlockLevels, v);
}
// Returns the stored 1-based number unchecked. IndexInTable with first = 1 is the way to turn such
// a number into a table index.
int SavedPrefs::CandiesPack() {
    return PlayerPrefs::GetInt(PrefKey::SelectedCandies, 1);
}
void SavedPrefs::SetCandiesPack(int v) {
    PlayerPrefs::SetInt(PrefKey::SelectedCandies, v);
}

// A power-up with nothing saved counts as 1, while an index outside 1..3 counts as 0.
int SavedPrefs::PowerUpCount(int index) {
    const char* key = PowerUpKey(index);
    return key ? PlayerPrefs::GetInt(key, 1) : 0;
}

// An index outside 1..3 writes nothing.
void SavedPrefs::SetPowerUpCount(int index, int v) {
    if (const char* key = PowerUpKey(index)) PlayerPrefs::SetInt(key, v);
}

// The value comes back as stored, with no clamping to a range here or in the setter.
float SavedPrefs::SoundVolume() {
    return PlayerPrefs::GetFloat(PrefKey::SoundVolume, 1);
}
void SavedPrefs::SetSoundVolume(float v) {
    PlayerPrefs::SetFloat(PrefKey::SoundVolume, v);
}
float SavedPrefs::MusicVolume() {
    return PlayerPrefs::GetFloat(PrefKey::MusicVolume, 1);
}
void SavedPrefs::SetMusicVolume(float v) {
    PlayerPrefs::SetFloat(PrefKey::MusicVolume, v);
}
std::string SavedPrefs::isVibrationOn() {
    return PlayerPrefs::GetString(PrefKey::Vibration, "true");
}
void SavedPrefs::SetVibration(const std::string& v) {
    PlayerPrefs::SetString(PrefKey::Vibration, v);
}
std::string SavedPrefs::Language() {
    return PlayerPrefs::GetString(PrefKey::Language, "English");
}
void SavedPrefs::SetLanguage(const std::string& name) {
    PlayerPrefs::SetString(PrefKey::Language, name);
}
int SavedPrefs::LanguageIndex() {
    return PlayerPrefs::GetInt(PrefKey::LanguageIndex, 0);
}
// Writes only the index; the language name has its own key and setter, so a caller changing
// language must keep the two in step.
void SavedPrefs::SetLanguageIndex(int index) {
    PlayerPrefs::SetInt(PrefKey::LanguageIndex, index);
}

// Checked on reading because the setter stores any text: a saved "triple" stays in the store but
// reads as "normal".
std::string SavedPrefs::ClockAssist() {
    const std::string mode = PlayerPrefs::GetString(PrefKey::ClockAssist, "normal");
    return mode == "double" || mode == "off" ? mode : "normal";
}
void SavedPrefs::SetClockAssist(const std::string& mode) {
    PlayerPrefs::SetString(PrefKey::ClockAssist, mode);
}
bool SavedPrefs::OverflowWarning() {
    return IsOn(PlayerPrefs::GetString(PrefKey::OverflowWarning, "false"));
}
void SavedPrefs::SetOverflowWarning(bool on) {
    PlayerPrefs::SetString(PrefKey::OverflowWarning, on ? "true" : "false");
}
int SavedPrefs::TextSize() {
    const int stored = PlayerPrefs::GetInt(PrefKey::TextSize, 100);
    for (const int size : kTextSizes)
        if (stored == size) return size;
    return 100;
}
// A percentage not in kTextSizes is ignored and the earlier setting stays: 125 is stored, 110 is
// not.
void SavedPrefs::SetTextSize(int percent) {
    for (const int size : kTextSizes)
        if (percent == size) PlayerPrefs::SetInt(PrefKey::TextSize, size);
}

bool SavedPrefs::LongerGrace() {
    return IsOn(PlayerPrefs::GetString(PrefKey::LongerGrace, "false"));
}
void SavedPrefs::SetLongerGrace(bool on) {
    PlayerPrefs::SetString(PrefKey::LongerGrace, on ? "true" : "false");
}
bool SavedPrefs::RelaxedFreePlay() {
    return IsOn(PlayerPrefs::GetString(PrefKey::RelaxedFreePlay, "false"));
}
void SavedPrefs::SetRelaxedFreePlay(bool on) {
    PlayerPrefs::SetString(PrefKey::RelaxedFreePlay, on ? "true" : "false");
}
// Asks AssistsOn rather than testing the settings again, so an assist added there counts here too.
bool SavedPrefs::AnyAssistOn() {
    return !AssistsOn().empty();
}
// The order is fixed: clock, warning, longer grace, relaxed. With the clock at "double" and
// relaxed play on, the result is "clock-double", "relaxed".
std::vector<std::string> SavedPrefs::AssistsOn() {
    std::vector<std::string> on;
    if (const std::string clock = ClockAssist(); clock != "normal") on.push_back("clock-" + clock);
    if (OverflowWarning()) on.push_back("warning");
    if (LongerGrace()) on.push_back("longer-grace");
    if (RelaxedFreePlay()) on.push_back("relaxed");
    return on;
}

bool SavedPrefs::HowToPlaySeen() {
    return IsOn(PlayerPrefs::GetString(PrefKey::HowToPlaySeen, "false"));
}
void SavedPrefs::SetHowToPlaySeen() {
    PlayerPrefs::SetString(PrefKey::HowToPlaySeen, "true");
}

// With first = 1 and count = 5, a stored 3 gives index 2, while a stored 0 gives -1, is reported
// as outside 1..5 and yields 0. The fallback is 0 even when count is 0, so the caller's table
// needs at least one entry.
int SavedPrefs::IndexInTable(const char* key, int storedValue, int count, int first) {
    // In 64 bits, so that no stored value overflows on the way.
    const long long index = static_cast<long long>(storedValue) - first;
    if (index >= 0 && index < count) return static_cast<int>(index);
    // insert reports true only when the key is new, so one call both tests and records it.
    if (WarnedKeys().insert(key).second) {
        Log::Warning(std::string("Saved \"") + key + "\" is " + std::to_string(storedValue) +
                     ", outside " + std::to_string(first) + ".." +
                     std::to_string(static_cast<long long>(first) + count - 1) +
                     "; using the first entry");
    }
    return 0;
}

namespace {
// The text with its control bytes and backslashes written as escapes, for a log line.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control bytes below; as unsigned they are copied unchanged, which keeps UTF-8 letters
        // readable.
        const auto c = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, so a real line break (\x0A) can't be confused with a
        // name that contains those four characters.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}
}  // namespace

// This getter can write to the store. A missing key returns the default at once, with no warning
// and nothing saved, so HasKey still tells whether a name was ever stored.
std::string SavedPrefs::PlayerName() {
    if (!PlayerPrefs::HasKey(PrefKey::PlayerName)) return kDefaultPlayerName;
    const std::string saved = PlayerPrefs::GetString(PrefKey::PlayerName);
    // Cleaning comes before cutting, so characters that are dropped don't use up the limit.
    const std::string clean =
        TextBoundaries::TruncateCharacters(CleanFieldText(saved), kPlayerNameLimit);
    // An unchanged name needs neither warning nor write; a saved empty name also ends here and
    // shows the default.
    if (clean == saved) return clean.empty() ? kDefaultPlayerName : clean;
    if (WarnedKeys().insert(PrefKey::PlayerName).second)
        Log::Warning("Saved \"PlayerName\" is \"" + Escaped(saved) +
                     "\", which a name may not be (control characters, line breaks or more than " +
                     std::to_string(kPlayerNameLimit) + " characters); shown and kept as \"" +
                     clean + "\"");
    // If nothing is left after cleaning, the store keeps the old text and the default is only
    // returned, never saved as if the player had chosen it.
    if (!clean.empty()) PlayerPrefs::SetString(PrefKey::PlayerName, clean);
    return clean.empty() ? kDefaultPlayerName : clean;
}

// Forgets both the index and the name warnings, so the next bad value of each key is logged again.
void SavedPrefs::ResetWarnings() {
    WarnedKeys().clear();
}

// The default covers only a missing key: a stored text other than "true", even an empty one, reads
// as off.
bool SavedPrefs::ShowNextCandy() {
    return IsOn(PlayerPrefs::GetString(PrefKey::ShowNextCandy, "true"));
}
void SavedPrefs::SetShowNextCandy(bool on) {
    PlayerPrefs::SetString(PrefKey::ShowNextCandy, on ? "true" : "false");
}
