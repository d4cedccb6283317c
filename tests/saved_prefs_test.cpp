// The saved keys and the sound controller: defaults, key texts and kinds, the yes/no
// rule, the merge-sound table, the volumes, and what a real game leaves in the file.
#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "frontend/main_menu_controller.h"
#include "merge/candies_pack_controller.h"
#include "platform/base/log.h"
#include "platform/base/motion.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/sound/audio.h"
#include "prefs_sound/game_sounds.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/daily_game.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

// Checks the saved settings from three sides: through the accessors, in the prefs file on disk,
// and in the sound controller that reads the volumes. One table walks through the keys in the
// order of AllPrefKeys, writes each and reads it back after a restart of the store. Other tests
// put values straight into PlayerPrefs, past the setters, and look at what the readers make of
// them. Warnings are given once per run, so tests that count them reset that memory and the log
// capture first.
std::string TempDir(const std::string& name) {
    return FreshTempFolder("sugarfall_" + name).string();
}

// Counts are turned into text so that they fit the string columns of the key table; a key that was
// never saved gives "0".
std::string StatsKey(const char* key) {
    return std::to_string(PlayerPrefs::GetInt(key, 0));
}

// These words are also the field names in the prefs file, where a key's value is an object with a
// field named after its kind. A kind outside the switch gives an empty name, which matches none of
// them.
const char* KindName(PrefKind k) {
    switch (k) {
        case PrefKind::Int:
            return "int";
        case PrefKind::Float:
            return "float";
        case PrefKind::String:
            return "string";
    }
    return "";
}

nlohmann::json ReadFile(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

TEST(SavedPrefsTest, EveryKeyReadsItsDefaultThenKeepsTextKindAndValueAcrossARestart) {
    // Values are compared as text, so one table can hold whole numbers, floats and strings. fresh
    // is what read gives before anything is saved, and written is what it gives after write; the
    // two differ in each row, so a write that does nothing is noticed.
    struct Case {
        const char* key;
        PrefKind kind;
        std::function<std::string()> read;  // through the game's own accessor
        std::function<void()> write;
        std::string fresh, written;
    };
    // The rows stand in the order of AllPrefKeys, because the loop pairs the two by index; a new
    // key needs its row at the same place. std::to_string prints floats with six decimals, so 0.25
    // is expected as "0.250000".
    const std::vector<Case> cases = {
        {"HighScore", PrefKind::Int, [] { return std::to_string(SavedPrefs::HighScore()); },
         [] { SavedPrefs::SetHighScore(640); }, "0", "640"},
        {"MaxUnlockLevels", PrefKind::Int,
         [] { return std::to_string(SavedPrefs::MaxUnlockLevels()); },
         [] { SavedPrefs::SetMaxUnlockLevels(4); }, "1", "4"},
        {"SelectedCandies", PrefKind::Int, [] { return std::to_string(SavedPrefs::CandiesPack()); },
         [] { SavedPrefs::SetCandiesPack(3); }, "1", "3"},
        {"PowerUp1", PrefKind::Int, [] { return std::to_string(SavedPrefs::PowerUpCount(1)); },
         [] { SavedPrefs::SetPowerUpCount(1, 0); }, "1", "0"},
        {"PowerUp2", PrefKind::Int, [] { return std::to_string(SavedPrefs::PowerUpCount(2)); },
         [] { SavedPrefs::SetPowerUpCount(2, 5); }, "1", "5"},
        {"PowerUp3", PrefKind::Int, [] { return std::to_string(SavedPrefs::PowerUpCount(3)); },
         [] { SavedPrefs::SetPowerUpCount(3, 2); }, "1", "2"},
        {"SoundVolume", PrefKind::Float, [] { return std::to_string(SavedPrefs::SoundVolume()); },
         [] { SavedPrefs::SetSoundVolume(0.25f); }, "1.000000", "0.250000"},
        {"MusicVolume", PrefKind::Float, [] { return std::to_string(SavedPrefs::MusicVolume()); },
         [] { SavedPrefs::SetMusicVolume(0.5f); }, "1.000000", "0.500000"},
        {"Vibration", PrefKind::String, [] { return SavedPrefs::isVibrationOn(); },
         [] { SavedPrefs::SetVibration("false"); }, "true", "false"},
        {"LANGUAGE", PrefKind::String, [] { return SavedPrefs::Language(); },
         [] { SavedPrefs::SetLanguage("Korean"); }, "English", "Korean"},
        {"LANGUAGE_Index", PrefKind::Int,
         [] { return std::to_string(SavedPrefs::LanguageIndex()); },
         [] { SavedPrefs::SetLanguageIndex(7); }, "0", "7"},
        {"PlayerName", PrefKind::String,
         [] { return PlayerPrefs::GetString(PrefKey::PlayerName, SavedPrefs::kDefaultPlayerName); },
         [] { PlayerPrefs::SetString(PrefKey::PlayerName, "Mira"); }, "Zembo", "Mira"},
        {"LeaderboardPlayer", PrefKind::String,
         [] { return PlayerPrefs::GetString(PrefKey::LeaderboardPlayer); },
         [] {
             PlayerPrefs::SetString(PrefKey::LeaderboardPlayer, "0123456789abcdef0123456789abcdef");
         },
         "", "0123456789abcdef0123456789abcdef"},
        {"ProfilePhoto", PrefKind::Int,
         [] {
             // The default is handed in by the caller, so with nothing saved the answer is
             // kNoProfilePhoto, which prints as 100.
             return std::to_string(
                 PlayerPrefs::GetInt(PrefKey::ProfilePhoto, SavedPrefs::kNoProfilePhoto));
         },
         [] { PlayerPrefs::SetInt(PrefKey::ProfilePhoto, 2); }, "100", "2"},
        {"RateUsPressed", PrefKind::String,
         [] { return PlayerPrefs::GetString(PrefKey::RateUsPressed, "false"); },
         [] { PlayerPrefs::SetString(PrefKey::RateUsPressed, "true"); }, "false", "true"},
        {"USER_RATED", PrefKind::String,
         [] { return PlayerPrefs::GetString(PrefKey::UserRated, ""); },
         [] { PlayerPrefs::SetString(PrefKey::UserRated, "TRUE"); }, "", "TRUE"},
        {"ClockAssist", PrefKind::String, [] { return SavedPrefs::ClockAssist(); },
         [] { SavedPrefs::SetClockAssist("off"); }, "normal", "off"},
        {"OverflowWarning", PrefKind::String,
         [] { return std::string(SavedPrefs::OverflowWarning() ? "on" : "off"); },
         [] { SavedPrefs::SetOverflowWarning(true); }, "off", "on"},
        {"LongerGrace", PrefKind::String,
         [] { return std::string(SavedPrefs::LongerGrace() ? "on" : "off"); },
         [] { SavedPrefs::SetLongerGrace(true); }, "off", "on"},
        {"RelaxedFreePlay", PrefKind::String,
         [] { return std::string(SavedPrefs::RelaxedFreePlay() ? "on" : "off"); },
         [] { SavedPrefs::SetRelaxedFreePlay(true); }, "off", "on"},
        {"ReduceMotion", PrefKind::String,
         [] { return std::string(Motion::Reduced() ? "on" : "off"); },
         [] { PlayerPrefs::SetString(PrefKey::ReduceMotion, "true"); }, "off", "on"},
        {"ShowNextCandy", PrefKind::String,
         [] { return std::string(SavedPrefs::ShowNextCandy() ? "true" : "false"); },
         [] { SavedPrefs::SetShowNextCandy(false); }, "true", "false"},
        {"HowToPlaySeen", PrefKind::String,
         [] { return std::string(SavedPrefs::HowToPlaySeen() ? "read" : "unread"); },
         [] { SavedPrefs::SetHowToPlaySeen(); }, "unread", "read"},
        // The statistics, counted by rules/player_stats.h.
        {"StatsGamesFreeStyle", PrefKind::Int,
         [] { return StatsKey(PrefKey::StatsGamesFreeStyle); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsGamesFreeStyle, 3); }, "0", "3"},
        {"StatsGamesTimeChallenge", PrefKind::Int,
         [] { return StatsKey(PrefKey::StatsGamesTimeChallenge); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsGamesTimeChallenge, 3); }, "0", "3"},
        {"StatsGamesStages", PrefKind::Int, [] { return StatsKey(PrefKey::StatsGamesStages); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsGamesStages, 3); }, "0", "3"},
        {"StatsWinsTimeChallenge", PrefKind::Int,
         [] { return StatsKey(PrefKey::StatsWinsTimeChallenge); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsWinsTimeChallenge, 3); }, "0", "3"},
        {"StatsWinsStages", PrefKind::Int, [] { return StatsKey(PrefKey::StatsWinsStages); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsWinsStages, 3); }, "0", "3"},
        {"StatsBestFreeStyle", PrefKind::Int, [] { return StatsKey(PrefKey::StatsBestFreeStyle); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsBestFreeStyle, 3); }, "0", "3"},
        {"StatsBestStages", PrefKind::Int, [] { return StatsKey(PrefKey::StatsBestStages); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsBestStages, 3); }, "0", "3"},
        {"StatsQuickestWin", PrefKind::Int, [] { return StatsKey(PrefKey::StatsQuickestWin); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsQuickestWin, 3); }, "0", "3"},
        {"StatsMerges", PrefKind::Int, [] { return StatsKey(PrefKey::StatsMerges); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsMerges, 3); }, "0", "3"},
        {"StatsBiggestCandy", PrefKind::Int, [] { return StatsKey(PrefKey::StatsBiggestCandy); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsBiggestCandy, 3); }, "0", "3"},
        {"StatsSecondsPlayed", PrefKind::Int, [] { return StatsKey(PrefKey::StatsSecondsPlayed); },
         [] { PlayerPrefs::SetInt(PrefKey::StatsSecondsPlayed, 3); }, "0", "3"},
        {"TextSize", PrefKind::Int, [] { return std::to_string(SavedPrefs::TextSize()); },
         [] { SavedPrefs::SetTextSize(150); }, "100", "150"},
        {"KeyBindings", PrefKind::String,
         [] { return PlayerPrefs::GetString(PrefKey::KeyBindings); },
         [] { PlayerPrefs::SetString(PrefKey::KeyBindings, "drop=J"); }, "", "drop=J"},
        {"DailyDate", PrefKind::String, [] { return DailyGame::Load().lastDate; },
         [] { PlayerPrefs::SetString(PrefKey::DailyDate, "2027-01-03"); }, "", "2027-01-03"},
        {"DailyScore", PrefKind::Int, [] { return std::to_string(DailyGame::Load().lastScore); },
         [] { PlayerPrefs::SetInt(PrefKey::DailyScore, 1932); }, "0", "1932"},
        {"DailyBest", PrefKind::Int, [] { return std::to_string(DailyGame::Load().best); },
         [] { PlayerPrefs::SetInt(PrefKey::DailyBest, 2400); }, "0", "2400"},
        {"DailyStreak", PrefKind::Int, [] { return std::to_string(DailyGame::Load().streak); },
         [] { PlayerPrefs::SetInt(PrefKey::DailyStreak, 4); }, "0", "4"},
    };
    // An ASSERT, since the loop below indexes AllPrefKeys by the row number and must not run past
    // its end.
    ASSERT_EQ(AllPrefKeys().size(), cases.size());
    const std::string dir = TempDir("keys");
    HeadlessHost::Options options;
    // A data folder of its own puts the prefs file where the test can open it and keeps other
    // runs' values out.
    options.dataDir = dir;
    HeadlessHost host(options);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(AllPrefKeys()[i].key, c.key);
        EXPECT_EQ(AllPrefKeys()[i].kind, c.kind);
        // Asked after the earlier rows have been written, so it also shows that no setter creates
        // a later key: SetLanguage must leave LANGUAGE_Index unsaved, and the fresh value checked
        // next is a true default.
        EXPECT_FALSE(PlayerPrefs::HasKey(c.key));
        EXPECT_EQ(c.read(), c.fresh);
        c.write();
        EXPECT_EQ(c.read(), c.written);
    }
    // From here on the values must come from what was stored. The file is parsed once as well, so
    // that a key's spelling and kind are checked on disk and not only through the accessor.
    host.RestartPrefs();
    const nlohmann::json file = ReadFile(host.prefs().FilePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.read(), c.written);
        ASSERT_TRUE(file.contains(c.key));
        // For HighScore this asks that its entry has a field named "int"; the value itself was
        // checked through read.
        EXPECT_TRUE(file[c.key].contains(KindName(c.kind)));
    }
    std::filesystem::remove_all(dir);
}

TEST(SavedPrefsTest, TheTextSizeIsOneOfItsFourSteps) {
    HeadlessHost host;
    for (const int size : SavedPrefs::kTextSizes) {
        SavedPrefs::SetTextSize(size);
        EXPECT_EQ(SavedPrefs::TextSize(), size);
    }
    // A value that is no step is not stored, and a stored one that is none reads 100.
    SavedPrefs::SetTextSize(175);
    // The refused 175 leaves the size before it in place, and that is 200, the last step the loop
    // stored.
    EXPECT_EQ(SavedPrefs::TextSize(), 200);
    // Written past SetTextSize, as a file edited by hand would have it. 175 shows that lying
    // between two steps is not enough, and the largest int that there is no overflow into a valid
    // size.
    for (const int stored : {0, -125, 175, 1000, std::numeric_limits<int>::max()}) {
        PlayerPrefs::SetInt(PrefKey::TextSize, stored);
        EXPECT_EQ(SavedPrefs::TextSize(), 100) << stored;
    }
}

TEST(SavedPrefsTest, OnlyExactlyTrueIsOn) {
    // The comparison minds case and spaces and trims nothing. The "TRUE" that the key table stores
    // under USER_RATED would therefore count as off by this rule.
    const std::pair<const char*, bool> cases[] = {{"true", true},   {"TRUE", false},
                                                  {"", false},      {"True", false},
                                                  {"false", false}, {" true", false}};
    for (auto [text, on] : cases) EXPECT_EQ(SavedPrefs::IsOn(text), on) << "\"" << text << "\"";
}

TEST(SavedPrefsTest, AStoredValueOutsideItsTableAnswersTheFirstEntryWithOneWarningNamingIt) {
    // With a table that starts at 1, the smallest int minus 1 does not fit in an int, so the range
    // must be settled before the index is worked out.
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // The table runs from first to first + count - 1, and a value inside it gives stored - first.
    // With 4 entries from 1, a stored 4 gives index 3, while 0 and 99 both fall back to index 0.
    struct Case {
        int stored, count, first;
        int index;            // what the reader gets
        const char* warning;  // "" when the value is in the table
    };
    const Case cases[] = {
        {5, 6, 0, 5, ""},
        {0, 6, 0, 0, ""},
        {9, 6, 0, 0, "is 9, outside 0..5"},
        {-3, 6, 0, 0, "is -3, outside 0..5"},
        {1, 4, 1, 0, ""},
        {4, 4, 1, 3, ""},
        {99, 4, 1, 0, "is 99, outside 1..4"},  // the stored value, not the index it makes
        {0, 4, 1, 0, "is 0, outside 1..4"},
        {kMin, 4, 1, 0, "is -2147483648, outside 1..4"},
        {kMax, 4, 1, 0, "is 2147483647, outside 1..4"},
        {kMin, 6, 0, 0, "is -2147483648, outside 0..5"},
    };
    HeadlessHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " from " + std::to_string(c.first));
        // The once-per-run memory would silence the later rows, which all use the same key, so it
        // is cleared for each row.
        SavedPrefs::ResetWarnings();
        Log::ClearCapture();
        EXPECT_EQ(SavedPrefs::IndexInTable(PrefKey::SelectedCandies, c.stored, c.count, c.first),
                  c.index);
        // The second call must give the same index and add no second line, which the count of one
        // below confirms.
        EXPECT_EQ(SavedPrefs::IndexInTable(PrefKey::SelectedCandies, c.stored, c.count, c.first),
                  c.index);
        const std::vector<LogLine>& lines = Log::Captured();
        // Looks at the first character, so an empty text means that no warning is expected.
        if (*c.warning) {
            ASSERT_EQ(lines.size(), 1u) << "one warning for the run";
            EXPECT_EQ(lines[0].level, LogLevel::Warning);
            // The key stands in quotes right before the text, as in "SelectedCandies" is 9,
            // outside 0..5, so the warning names both the key and the stored value.
            EXPECT_NE(lines[0].text.find(std::string("\"SelectedCandies\" ") + c.warning),
                      std::string::npos)
                << lines[0].text;
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(SavedPrefsTest, ASavedNameIsCleanedAsTheNameFieldWouldHaveTakenItAndSaidOnce) {
    // shown is the name the game uses, and logged is the saved name as the warning spells it, with
    // control characters written out as codes.
    struct Case {
        const char* saved;  // nullptr: no name saved
        const char* shown;
        const char* logged;  // "" when the name is fine as it is
    };
    // Most control characters are dropped, so a colour code loses its escape but keeps "[31m" as
    // plain text. The 26 letters are cut to 16, A to P. The ten flags are 20 code points and 80
    // bytes, so a limit of 16 counted in either would have cut them. Two control characters leave
    // nothing, and the default name steps in.
    const Case cases[] = {
        {nullptr, "Zembo", ""},
        {"Mira", "Mira", ""},
        {"Ünïcødé 名前", "Ünïcødé 名前", ""},
        {"\x1b[31mRed\x1b[0m", "[31mRed[0m", "\\x1B[31mRed\\x1B[0m"},
        {"Two\nLines", "Two Lines", "Two\\x0ALines"},  // a line break or tab: a space
        {"Tab\tand\rreturn", "Tab and return", "Tab\\x09and\\x0Dreturn"},
        {"\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1F9\U0001F1ED\U0001F1E7\U0001F1F7"
         "\U0001F1E9\U0001F1EA"
         "\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8\U0001F1F5\U0001F1F1\U0001F1F8\U0001F1EA"
         "\U0001F1F9\U0001F1F7",
         "\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1F9\U0001F1ED\U0001F1E7\U0001F1F7"
         "\U0001F1E9\U0001F1EA"
         "\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8\U0001F1F5\U0001F1F1\U0001F1F8\U0001F1EA"
         "\U0001F1F9\U0001F1F7",
         ""},  // ten flags are ten characters, well inside the limit
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"\x01\x02", "Zembo", "\\x01\\x02"},
    };
    HeadlessHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(none)");
        SavedPrefs::ResetWarnings();
        // A name saved or cleaned in an earlier row would otherwise still be there, and the row
        // without a name needs the key to be missing.
        PlayerPrefs::DeleteAll();
        if (c.saved) PlayerPrefs::SetString(PrefKey::PlayerName, c.saved);
        // Emptied after the name is saved, so that the lines counted come from the two reads that
        // follow.
        Log::ClearCapture();
        EXPECT_EQ(SavedPrefs::PlayerName(), c.shown);
        EXPECT_EQ(SavedPrefs::PlayerName(), c.shown);
        std::vector<std::string> warnings;
        // Lines of other levels may be captured too, and they do not count against the single
        // warning.
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) warnings.push_back(line.text);
        if (*c.logged) {
            ASSERT_EQ(warnings.size(), 1u) << "said once for the run";
            // The warning carries the whole name as it was saved: the long one appears with its 26
            // letters although only 16 are shown.
            EXPECT_NE(warnings[0].find(std::string("\"") + c.logged + "\""), std::string::npos)
                << warnings[0];
            EXPECT_EQ(warnings[0].find('\x1b'), std::string::npos) << "never raw in the log";
            // When the default steps in, there is no cleaned name to store, so the stored text is
            // compared only for the other rows.
            if (std::string(c.shown) != SavedPrefs::kDefaultPlayerName) {
                EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), c.shown) << "stored clean";
            }
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

TEST(SavedPrefsTest, AHandEditedPackNumberDressesTheGameWithTheFirstPack) {
    // One number above the packs, one just below the first, and the two ends of int, where taking
    // away 1 or counting up could overflow.
    for (int saved : {42, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(saved);
        HeadlessHost host;
        RegisterPlayScenes();
        // This is static and outlives a host, so a choice left by an earlier test would still
        // stand; it is set back for each saved number.
        MainMenuController::candiesIndex = -1;  // no pack chosen in a menu this run
        // Saved directly, not through SetCandiesPack, so the number reaches the scene as a
        // hand-edited file would bring it.
        PlayerPrefs::SetInt(PrefKey::SelectedCandies, saved);
        host.LoadScene("FreeMode");
        host.Frame();
        auto* packs = FindObjectOfType<CandiesPackController>();
        ASSERT_NE(packs, nullptr);
        // Checked in two places: the pack handed out to the game, and below it a renderer that is
        // already in the scene.
        EXPECT_EQ(packs->GetCandiesPacks()[0], packs->AllPacks[0]->AllSprites[0]);
        EXPECT_EQ(packs->InGameRenderers[1]->sprite, packs->AllPacks[0]->AllSprites[1]);
        EXPECT_EQ(PlayerPrefs::GetInt(PrefKey::SelectedCandies), saved) << "left as it is";
    }
}

// Builds a scene with nothing but a sound controller, its two sources and the game's own clips.
// SetUp only registers that scene; a test calls Load itself and can therefore save settings before
// the controller starts.
class SoundControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneManager::RegisterScene("SoundTest", [](Scene&) {
            GameObject* o = GameObject::Create("Sound");
            const GameSounds& s = GetGameSounds();
            auto* sfx = o->AddComponent<SFXController>();
            sfx->soundAudioSource = GameObject::Create("Effects", o)->AddComponent<AudioSource>();
            sfx->musicAudioSource = GameObject::Create("Music", o)->AddComponent<AudioSource>();
            sfx->musicAudioSource->clip = s.music;
            // The clips go in by index and in the order of the game's table, since PlayMergeSound
            // picks one by its place in this list.
            for (int i = 0; i < 8; ++i) sfx->mergeSound.push_back(s.merge[i]);
            sfx->clickSound = s.click;
            sfx->powerUp1Consumed = s.powerUp1Consumed;
            sfx->powerUp2Consumed = s.powerUp2Consumed;
            sfx->powerUp3Consumed = s.powerUp3Consumed;
        });
    }
    SFXController* Load() {
        host.LoadScene("SoundTest");
        host.Frame();
        // Whatever sounded while the scene started is forgotten, so the tests count only what they
        // trigger themselves.
        Audio::ClearRecords();
        return SFXController::Instance.get();
    }
    std::vector<AudioEvent> OneShots() const {
        std::vector<AudioEvent> out;
        // Music is recorded as well, and only the one-shot events stand for effects.
        for (const AudioEvent& e : Audio::Recorded()) {
            if (e.kind == AudioEvent::Kind::OneShot) out.push_back(e);
        }
        return out;
    }
    HeadlessHost host;
};

TEST_F(SoundControllerTest, MergeSoundsFollowTheTierTable) {
    SFXController* sfx = Load();
    // From 2 to 256 the clip is the power of two less one: 8 is the third power and plays clip 2.
    // Larger candies, and a value such as 3 that is no power of two, play clip 0.
    const std::pair<int, int> table[] = {{2, 0},   {4, 1},   {8, 2},   {16, 3},   {32, 4}, {64, 5},
                                         {128, 6}, {256, 7}, {512, 0}, {1024, 0}, {3, 0}};
    for (auto [value, clip] : table) {
        // Cleared for each value, so that exactly one sound per merge can be demanded.
        Audio::ClearRecords();
        sfx->PlayMergeSound(value);
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].clip, sfx->mergeSound[clip]->name) << value;
    }
}

TEST_F(SoundControllerTest, OnlyPowerUpsOneToThreeSound) {
    SFXController* sfx = Load();
    // The numbers just outside the range come first, while the record is still empty, so the three
    // counted later belong to 1, 2 and 3 alone.
    for (int i : {0, 4, -1}) sfx->UsePowerUp(i);
    EXPECT_TRUE(OneShots().empty());
    for (int i : {1, 2, 3}) sfx->UsePowerUp(i);
    ASSERT_EQ(OneShots().size(), 3u);
    EXPECT_EQ(OneShots()[2].clip, sfx->powerUp3Consumed->name);
}

TEST_F(SoundControllerTest, VolumesComeFromTheSavedSettingsAndZeroSilencesEffectsOnly) {
    // Saved before Load, because the controller is expected to have both volumes in place once the
    // scene's first frame has run.
    PlayerPrefs::SetFloat(PrefKey::SoundVolume, 0);
    PlayerPrefs::SetFloat(PrefKey::MusicVolume, 0.4f);
    SFXController* sfx = Load();
    EXPECT_FLOAT_EQ(sfx->soundAudioSource->volume(), 0);
    EXPECT_FLOAT_EQ(sfx->musicAudioSource->volume(), 0.4f);
    sfx->PlayClick();
    sfx->PlayMusic();
    // A volume of zero does not skip the effect: the click is still recorded as a one-shot, only
    // with volume 0, and the music plays on at its own volume.
    ASSERT_EQ(OneShots().size(), 1u);
    EXPECT_FLOAT_EQ(OneShots()[0].volume, 0);
    EXPECT_TRUE(sfx->musicAudioSource->isPlaying());
}

TEST(SavedFileTest, AShortGameLeavesOnlyTheGamesKeysWithTheirKinds) {
    const std::string dir = TempDir("game");
    {
        // The host lives in this inner block, so it is gone before the file is read, and anything
        // it writes while closing is included.
        HeadlessHost::Options options;
        options.dataDir = dir;
        HeadlessHost host(options);
        RegisterPlayScenes();
        // This is static, so a target set by an earlier test would otherwise carry over into this
        // game.
        GameController::TargetName.clear();
        host.LoadScene("FreeMode");
        host.Frame();
        // Eight candies are dropped from left to right, at x from -2.0 to 1.5 in steps of 0.5.
        // Each press is held for one frame and followed by 1.2 seconds of play before the next.
        for (int i = 0; i < 8; ++i) {
            host.PressWorld({-2.0f + 0.5f * i, 4});
            host.Frame();
            host.Release();
            host.Seconds(1.2);
        }
        host.Seconds(2);
    }
    const nlohmann::json file = ReadFile((std::filesystem::path(dir) / "prefs.json").string());
    std::map<std::string, std::string> kinds;
    for (const PrefKeyInfo& k : AllPrefKeys()) kinds[k.key] = KindName(k.kind);
    ASSERT_TRUE(file.is_object());
    // With an empty file the loop below would check nothing and still pass.
    EXPECT_FALSE(file.empty());
    for (auto it = file.begin(); it != file.end(); ++it) {
        SCOPED_TRACE(it.key());
        // Must stop here for an unknown key, because kinds[...] below would quietly add it with an
        // empty kind. The check goes one way only: a key of the game may be missing from the file,
        // but nothing else may be in it.
        ASSERT_TRUE(kinds.count(it.key())) << "not a key of the game";
        ASSERT_TRUE(it.value().is_object());
        EXPECT_TRUE(it.value().contains(kinds[it.key()]));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
