// The statistics panel on the real main menu: it opens from its button with the saved
// numbers (dashes before a first game), closes with its button or Escape, shows the daily
// streak as it stands today, writes the time played in the player's language, and each mode's watch
// button can be pressed exactly when that mode's best game is kept, playing it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/stats_panel_controller.h"
#include "localization/localization_manager.h"
#include "platform/base/calendar.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/accessible_mirror.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/daily_game.h"
#include "rules/game_recorder.h"
#include "rules/game_recording.h"
#include "rules/player_stats.h"
#include "scenes/all_scenes.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the menu in a host whose data folder belongs to the test, so a test can prepare what the
// panel will read: counted games, a daily record or recording files. That preparation comes before
// OpenMenu and OpenStats, which load the scene and press the statistics button. Label and Watch
// then look up parts of the open card by path, while TraceOf reads the events written so far. The
// trace file and the host are shared by all steps of a test and are taken down before the folder
// is removed.
class StatsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_stats_panel");
        ASSERT_FALSE(dir_.empty());
        HeadlessHost::Options o;
        o.dataDir = (dir_ / "data").string();
        host_ = std::make_unique<HeadlessHost>(o);
        ASSERT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
    }
    // The host goes first, while its data folder and the trace still exist. Removal uses the
    // error_code form, so a file that can't be deleted doesn't throw out of TearDown.
    void TearDown() override {
        host_.reset();
        Trace::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    HeadlessHost& host() { return *host_; }
    void OpenMenu() {
        host().LoadScene("MainMenu");
        host().Frames(2);
    }
    // Gives null for a missing canvas or path instead of failing, because one test asserts that a
    // row has no wins label.
    GameObject* Find(const std::string& path) {
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        return canvas ? canvas->FindPath(path) : nullptr;
    }
    void Tap(GameObject* control) {
        ASSERT_NE(control, nullptr);
        host().Press(RectOf(control)->ScreenCenter());
        host().Frame();
        host().Release();
        host().Frame();
    }
    void OpenStats() {
        Tap(Find("SafeArea/Modes/StatsButton"));
        host().Seconds(0.5);  // the card slides in
        ASSERT_TRUE(Find("StatsPanel")->activeInHierarchy());
    }
    // Returns a string, so it can't use ASSERT, which needs a void function. A missing label is
    // reported with its path and read as empty text, and the test continues.
    std::string Label(const std::string& path) {
        GameObject* o = Find("StatsPanel/Card/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<Text>()->text : "";
    }
    Button* Watch(const char* row) {
        GameObject* o = Find(std::string("StatsPanel/Card/") + row + "/WatchButton");
        EXPECT_NE(o, nullptr) << row;
        return o ? o->GetComponent<Button>() : nullptr;
    }
    // Writes where a host with this data folder keeps its best games. The stream is a temporary,
    // closed at the end of its statement, so the file is complete when the panel looks for it.
    void Keep(GameMode mode, const std::string& text) {
        const fs::path file = dir_ / "data" / "replays" / GameRecorder::BestFileName(mode);
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Builds a small recording that reads back as valid. Level 2 is given to Stages alone and is
    // looked for again once playback starts; 90 frames keep that playback well inside the 600
    // frames the test waits.
    static std::string Recording(GameMode mode) {
        GameRecording r;
        r.build = "test";
        r.platform = "desktop";
        r.mode = mode;
        r.seed = 11;
        r.level = mode == GameMode::Stages ? 2 : 0;
        r.frames = 90;
        r.outcome = "left";
        r.events.push_back({RecordedEvent::Kind::Drop, 20, 0.5f});
        return r.ToText();
    }
    // The trace must be closed to be read in full, and is opened again for what follows. Reopening
    // starts the file afresh, so traced_ gathers the lines of earlier calls, and the result covers
    // the whole test and not just the time since the last call.
    std::vector<json> TraceOf(const std::string& event) {
        Trace::Close();
        std::ifstream in(dir_ / "trace.jsonl");
        for (std::string line; std::getline(in, line);) traced_.push_back(json::parse(line));
        EXPECT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
        std::vector<json> out;
        for (const json& e : traced_)
            if (e["event"] == event) out.push_back(e);
        return out;
    }

    fs::path dir_;
    std::unique_ptr<HeadlessHost> host_;
    std::vector<json> traced_;
};

TEST_F(StatsPanelTest, AFreshPlayerSeesNothingCountedAndNoBestToWatch) {
    OpenMenu();
    EXPECT_FALSE(Find("StatsPanel")->activeInHierarchy());
    OpenStats();
    for (const char* row : {"FreeModeRow", "TimeBasedRow", "LevelsRow"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Label(std::string(row) + "/Games"), "0");
        // Best is a dash where Games is 0: no game has been played, which is different from a best
        // of zero.
        EXPECT_EQ(Label(std::string(row) + "/Best"), "–");
        EXPECT_FALSE(Watch(row)->interactable);
    }
    EXPECT_EQ(Find("StatsPanel/Card/FreeModeRow/Wins"), nullptr) << "a free game is never won";
    EXPECT_EQ(Label("TimeBasedRow/Wins"), "0");
    EXPECT_EQ(Label("TotalsRow/Merges"), "0");
    EXPECT_EQ(Label("TotalsRow/TimePlayed"), "0 min");
    EXPECT_EQ(Label("TotalsRow/Biggest"), "–");
    EXPECT_FALSE(Find("StatsPanel/Card/TotalsRow/BiggestCandy")->GetComponent<Image>()->enabled());
    std::vector<json> stats = TraceOf("stats");
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0]["action"], "shown");
    EXPECT_EQ(stats[0]["games"], 0);

    // Its button closes it, and so does Escape.
    Tap(Find("StatsPanel/Card/CloseButton"));
    EXPECT_FALSE(Find("StatsPanel")->activeInHierarchy());
    OpenStats();
    host().Key(KeyCode::Escape);
    // The key is acted on during a frame, so the panel is checked after one has run.
    host().Frame();
    EXPECT_FALSE(Find("StatsPanel")->activeInHierarchy());
    stats = TraceOf("stats");
    // The whole test so far: shown, closed, shown, closed. Entry 1 is the close by button and
    // entry 3 the close by Escape, so both ways leave the same event.
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[1]["action"], "closed");
    EXPECT_EQ(stats[3]["action"], "closed");
}

TEST_F(StatsPanelTest, TheSavedNumbersAreShownAsTheyStand) {
    FinishedGame g;
    g.outcome = "fail";
    g.score = 1932;
    g.merges = 200;
    g.biggestCandy = 512;
    g.seconds = 7530;
    // Games are counted before the menu loads. This one keeps the default mode, which the panel
    // lists under free play.
    PlayerStats::Count(g);
    g.mode = GameMode::TimeChallenge;
    g.outcome = "win";
    g.merges = 14;
    g.biggestCandy = 128;
    g.seconds = 83;
    PlayerStats::Count(g);
    // The same challenge game again with only the outcome changed: it adds a game, 14 merges and
    // 83 seconds, but no win.
    g.outcome = "fail";
    PlayerStats::Count(g);
    OpenMenu();
    OpenStats();
    EXPECT_EQ(Label("FreeModeRow/Games"), "1");
    EXPECT_EQ(Label("FreeModeRow/Best"), "1932");
    EXPECT_EQ(Label("TimeBasedRow/Games"), "2");
    EXPECT_EQ(Label("TimeBasedRow/Wins"), "1");
    // The best time of 83 seconds is written as minutes and seconds, 1 × 60 + 23.
    EXPECT_EQ(Label("TimeBasedRow/Best"), "01:23");
    EXPECT_EQ(Label("LevelsRow/Games"), "0");
    // 200 + 14 + 14, summed over both modes.
    EXPECT_EQ(Label("TotalsRow/Merges"), "228");
    // 7530 + 83 + 83 = 7696; two hours take 7200, and the remaining 496 seconds hold 8 full
    // minutes, with the last 16 seconds dropped.
    EXPECT_EQ(Label("TotalsRow/TimePlayed"), "2 h 8 min");  // 7696 s
    // The largest candy of any game, not the latest one's 128.
    EXPECT_EQ(Label("TotalsRow/Biggest"), "512");
    EXPECT_TRUE(Find("StatsPanel/Card/TotalsRow/BiggestCandy")->GetComponent<Image>()->enabled());
    const json shown = TraceOf("stats").back();
    EXPECT_EQ(shown["action"], "shown");
    EXPECT_EQ(shown["games"], 3);
    EXPECT_EQ(shown["merges"], 228);
    EXPECT_EQ(shown["biggestCandy"], 512);
    EXPECT_EQ(shown["secondsPlayed"], 7696);
}

TEST_F(StatsPanelTest, TheDailyStreakShowsAsItStandsToday) {
    // Back to the system's clock however the test ends.
    struct Today {
        // A destructor also runs when a failed ASSERT returns from the middle of the test, so the
        // fixed date can't leak into later tests.
        ~Today() { Calendar::SetToday(""); }
    } today;
    ASSERT_TRUE(Calendar::SetToday("2027-03-01"));  // the day after February's last
    // The saved streak stays 4 while the date of the last try moves back, so the differing results
    // come from the date alone. Yesterday lies in another month, which a comparison of day numbers
    // would get wrong.
    const struct {
        const char* lastTry;  // "" for none
        int saved;
        const char* shown;
    } cases[] = {
        {"", 0, "0"},
        {"2027-03-01", 4, "4"},  // played today
        {"2027-02-28", 4, "4"},  // yesterday: today's try may still add one
        {"2027-02-27", 4, "0"},  // a day missed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastTry);
        DailyRecord record;
        record.lastDate = c.lastTry;
        record.streak = c.saved;
        DailyGame::Save(record);
        // The scene is loaded again for each case, so the panel starts closed and reads the record
        // just saved.
        OpenMenu();
        OpenStats();
        EXPECT_EQ(Label("TotalsRow/DailyStreak"), c.shown);
        EXPECT_EQ(TraceOf("stats").back()["dailyStreak"], std::stoi(c.shown));
    }
}

TEST_F(StatsPanelTest, TheTimePlayedIsWrittenInThePlayersLanguage) {
    // Minutes are rounded down: 59 seconds is still 0 min and 3599 is 59 min. The hours appear
    // from 3600 on, even with 0 minutes, and are left out below that, as in the Japanese 600. They
    // are not turned into days: 90061 is 25 hours, 1 minute and 1 second.
    const struct {
        const char* language;
        int index, seconds;
        const char* text;
    } cases[] = {
        {"English", 0, 0, "0 min"},
        {"English", 0, 59, "0 min"},
        {"English", 0, 3599, "59 min"},
        {"English", 0, 3600, "1 h 0 min"},
        {"English", 0, 7530, "2 h 5 min"},
        {"Korean", 1, 7530, "2시간 5분"},
        {"Japanese", 7, 600, "10分"},
        {"Russian", 3, 4000, "1 ч 6 мин"},
        {"Chinese", 2, 90061, "25 小时 1 分钟"},
    };
    OpenMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.seconds));
        LocalizationManager::instance->LoadLocalizedText(c.language, c.index);
        EXPECT_EQ(StatsPanelController::TimeText(c.seconds), c.text);
    }
}

TEST_F(StatsPanelTest, EachWatchCanBePressedExactlyWhenThatModesBestIsKept) {
    const struct {
        const char* what;
        bool free, time, levels;
    } cases[] = {
        {"only free play", true, false, false},
        {"the challenge and levels", false, true, true},
        {"all three", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one data folder, so the files of the previous case are cleared or its
        // buttons would stay pressable.
        fs::remove_all(dir_ / "data" / "replays");
        if (c.free) Keep(GameMode::FreeStyle, Recording(GameMode::FreeStyle));
        if (c.time) Keep(GameMode::TimeChallenge, Recording(GameMode::TimeChallenge));
        if (c.levels) Keep(GameMode::Stages, Recording(GameMode::Stages));
        OpenMenu();
        OpenStats();
        EXPECT_EQ(Watch("FreeModeRow")->interactable, c.free);
        EXPECT_EQ(Watch("TimeBasedRow")->interactable, c.time);
        EXPECT_EQ(Watch("LevelsRow")->interactable, c.levels);
    }
    // A screen reader tells the three apart, and hears the numbers as the card opens.
    std::vector<std::string> said;
    // Replaces the speaker with one that collects the spoken texts. It holds a reference to a
    // local, so it is taken away again below, before said goes out of scope.
    AccessibleMirror::speaker = [&said](const std::string& text) { said.push_back(text); };
    // The last case left the card open; it is closed and opened again so that the opening is heard
    // by the new speaker.
    Tap(Find("StatsPanel/Card/CloseButton"));
    OpenStats();
    std::vector<std::string> names;
    for (const auto& control : AccessibleMirror::Describe()) names.push_back(control.name);
    for (const char* name : {"Watch: Free play", "Watch: Time challenge", "Watch: Levels"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("Games"), std::string::npos) << said.back();
    AccessibleMirror::speaker = nullptr;

    // A kept file that does not read is no game to watch.
    Keep(GameMode::FreeStyle, "{\"format\": \"sugarfall-recording\", \"vers");
    OpenMenu();
    OpenStats();
    EXPECT_FALSE(Watch("FreeModeRow")->interactable);
    // The Levels file from the last case is still there, so one unreadable file must disable its
    // own row and no other.
    EXPECT_TRUE(Watch("LevelsRow")->interactable);

    // Pressed, it plays that mode's best back, and counts nothing.
    Tap(Watch("LevelsRow")->gameObject());
    // Lets the change of scene take place before the active one is asked for.
    host().Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Levels");
    ASSERT_TRUE(GameRecorder::Replaying());
    EXPECT_EQ(GameRecorder::Instance->Recording().level, 2);
    // Ends with the playback, or after 600 frames if it never finishes, so that a stuck one fails
    // the next check instead of hanging the run.
    for (int n = 0; n < 600 && GameRecorder::PlaybackRunning(); ++n) host().Frame();
    EXPECT_FALSE(GameRecorder::PlaybackRunning());
    host().LoadScene("MainMenu");
    // No game was counted in this test, so a replay recorded as played would show here as 1.
    EXPECT_EQ(PlayerStats::Read().games(), 0);
    const std::vector<json> replays = TraceOf("replay");
    ASSERT_FALSE(replays.empty());
    EXPECT_EQ(replays.front()["state"], "started");
    EXPECT_EQ(replays.front()["mode"], "Stages");
    EXPECT_EQ(replays.front()["file"], "best-Stages.json");
}

}  // namespace
