// The daily game: its candies come from the UTC date (the same on two data folders that
// day, others the next day), the day's first game is its one counted try and later ones
// are practice, the streak counts days in a row across a month's and a year's end, the
// share line reads as players paste it, and the leaderboard gets the date with the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/daily_board.h"
#include "localization/localized_text.h"
#include "platform/base/calendar.h"
#include "platform/base/clipboard.h"
#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "platform/scene/engine.h"
#include "platform/services/leaderboard.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/daily_game.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "scenes/all_scenes.h"
#include "scenes/scene_kit.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Each text is paired with whether it must be accepted. The leap rows cover the century rule: 2000
// divides by 400 and has a 29 February, 1900 divides by 100 but not by 400 and has none. The last
// row uses full-width digits, which look like numbers but are not ASCII.
TEST(CalendarTest, DatesAreReadOnlyWhenTheyAreRealDays) {
    const std::pair<const char*, bool> cases[] = {
        {"2027-01-03", true},   {"2028-02-29", true},     {"2000-02-29", true},
        {"2027-02-29", false},  {"1900-02-29", false},    {"2027-13-01", false},
        {"2027-00-10", false},  {"2027-04-31", false},    {"2027-1-03", false},
        {"27-01-03", false},    {"2027/01/03", false},    {"", false},
        {"2027-01-03x", false}, {"２０２７-01-03", false}};
    for (auto [text, ok] : cases) {
        EXPECT_EQ(Calendar::Parse(text).has_value(), ok) << text;
        // The optional may only be dereferenced for an accepted date. Formatting it must give back
        // the very same text, so each accepted day has one spelling.
        if (ok) {
            EXPECT_EQ(Calendar::Format(*Calendar::Parse(text)), text);
        }
    }
}

// Each row is checked in both directions: adding the days to the first date gives the second, and
// the days between the two give the number back, sign included. So 2027-01-01 with -1 goes back
// over the year's end to 2026-12-31.
TEST(CalendarTest, DaysCountAcrossMonthsYearsAndLeapDays) {
    struct Case {
        const char* from;
        long days;
        const char* to;
    } const cases[] = {{"2027-01-03", 1, "2027-01-04"},   {"2027-01-31", 1, "2027-02-01"},
                       {"2026-12-31", 1, "2027-01-01"},   {"2028-02-28", 1, "2028-02-29"},
                       {"2028-02-29", 1, "2028-03-01"},   {"2027-02-28", 1, "2027-03-01"},
                       {"2027-01-01", -1, "2026-12-31"},  {"1970-01-01", 0, "1970-01-01"},
                       {"2027-01-03", 365, "2028-01-03"}, {"1969-12-31", 1, "1970-01-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.days));
        // Compared as optionals, so a refused date shows up as a failed row instead of an empty
        // optional being read.
        EXPECT_EQ(Calendar::AddDays(c.from, c.days), std::optional<std::string>(c.to));
        EXPECT_EQ(Calendar::DaysBetween(c.from, c.to), std::optional<long>(c.days));
    }
    // Day numbers count from 1970-01-01, so the 1969-12-31 row above steps from a negative number
    // to 0.
    EXPECT_EQ(Calendar::DayNumber({1970, 1, 1}), 0);
    EXPECT_FALSE(Calendar::AddDays("yesterday", 1));
    EXPECT_FALSE(Calendar::DaysBetween("", "2027-01-03"));
}

TEST(CalendarTest, TheRunsTodayIsTheOneItWasGivenElseTheClocks) {
    HeadlessHost::Options o;
    o.today = "2027-01-03";
    HeadlessHost host(o);
    EXPECT_EQ(Calendar::Today(), "2027-01-03");
    host.SetToday("2027-01-04");
    EXPECT_EQ(Calendar::Today(), "2027-01-04");
    // A refused date must both return false and leave the earlier one standing, which is why today
    // is read again afterwards.
    EXPECT_FALSE(Calendar::SetToday("tomorrow"));
    EXPECT_EQ(Calendar::Today(), "2027-01-04") << "a bad date changes nothing";
    host.SetToday("");
    // The real date differs from run to run, so the check is only that it parses as a day.
    EXPECT_TRUE(Calendar::Parse(Calendar::Today())) << "the system clock's UTC date";
}

TEST(DailyRulesTest, TheSeedIsTheDatesAlone) {
    EXPECT_EQ(GameRecorder::DailySeed("2027-01-03"), GameRecorder::DailySeed("2027-01-03"));
    EXPECT_NE(GameRecorder::DailySeed("2027-01-03"), GameRecorder::DailySeed("2027-01-04"));
    // The same day and month a year later gives another seed, so the year takes part in it too.
    EXPECT_NE(GameRecorder::DailySeed("2027-01-03"), GameRecorder::DailySeed("2028-01-03"));
}

// Counts takes the record, the date the game is for and today's date. A game counts when those two
// dates are the same real day and the record holds no try on that day or a later one.
TEST(DailyRulesTest, OnlyTodaysFirstGameCounts) {
    const DailyRecord fresh;
    EXPECT_TRUE(DailyGame::Counts(fresh, "2027-01-03", "2027-01-03"));
    EXPECT_FALSE(DailyGame::Counts(fresh, "2027-01-02", "2027-01-03")) << "another day's game";
    // BeginTry returns a new record and leaves the one it was given alone, so fresh can still be
    // used further down.
    const DailyRecord played = DailyGame::BeginTry(fresh, "2027-01-03");
    EXPECT_FALSE(DailyGame::Counts(played, "2027-01-03", "2027-01-03"));
    EXPECT_TRUE(DailyGame::PlayedToday(played, "2027-01-03"));
    EXPECT_TRUE(DailyGame::Counts(played, "2027-01-04", "2027-01-04"));
    EXPECT_FALSE(DailyGame::PlayedToday(played, "2027-01-04"));
    // A clock set back to a day before the last try never counts that day again.
    EXPECT_FALSE(DailyGame::Counts(played, "2027-01-01", "2027-01-01"));
    // The two dates are equal here, which is not enough: they must also be a real day.
    EXPECT_FALSE(DailyGame::Counts(fresh, "not a day", "not a day"));
}

TEST(DailyRulesTest, TheStreakCountsDaysInARowAndStopsAtAMissedDay) {
    struct Case {
        const char* name;
        std::vector<const char*> days;  // a counted try on each
        const char* today;
        int streak;  // as it stands today
    } const cases[] = {
        {"one day", {"2027-01-03"}, "2027-01-03", 1},
        {"the next morning", {"2027-01-03"}, "2027-01-04", 1},
        {"three in a row", {"2027-01-03", "2027-01-04", "2027-01-05"}, "2027-01-05", 3},
        {"a missed day", {"2027-01-03", "2027-01-04", "2027-01-06"}, "2027-01-06", 1},
        {"missed since", {"2027-01-03", "2027-01-04"}, "2027-01-06", 0},
        {"a month's end", {"2027-01-30", "2027-01-31", "2027-02-01"}, "2027-02-01", 3},
        {"a year's end", {"2026-12-30", "2026-12-31", "2027-01-01"}, "2027-01-02", 3},
        {"a leap day", {"2028-02-28", "2028-02-29", "2028-03-01"}, "2028-03-01", 3},
        {"no leap day", {"2027-02-28", "2027-03-01"}, "2027-03-01", 2},
        {"a year apart", {"2027-01-03", "2028-01-03"}, "2028-01-03", 1},
    };
    // Each row plays its days in order and then asks for the streak on a day that may be later. A
    // try on the 3rd still stands at 1 on the 4th, since that day can still be played; tries on
    // the 3rd and 4th read 0 on the 6th, because the 5th was missed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyRecord r;
        for (const char* day : c.days) {
            // BeginTry is only meant for a day that counts, so each day is checked first, as a
            // game would be; a failure here ends the test before a wrong streak can build up.
            ASSERT_TRUE(DailyGame::Counts(r, day, day));
            r = DailyGame::BeginTry(r, day);
        }
        EXPECT_EQ(DailyGame::StreakOn(r, c.today), c.streak);
    }
    EXPECT_EQ(DailyGame::StreakOn(DailyRecord{}, "2027-01-03"), 0);
}

TEST(DailyRulesTest, TheTrysScoreOnlyRisesAndTheBestKeepsTheHighest) {
    // The record's values are the last date, the last score, the best and the streak. Starting on
    // the 3rd after a try on the 2nd clears the score from 900 to 0, keeps the best at 2400 and
    // takes the streak from 4 to 5.
    DailyRecord r = DailyGame::BeginTry({"2027-01-02", 900, 2400, 4}, "2027-01-03");
    EXPECT_EQ(r.lastScore, 0);
    EXPECT_EQ(r.streak, 5);
    r = DailyGame::ScoreTry(r, 1932);
    // A lower score later in the same try is ignored: after 1932, 400 leaves 1932. The best moves
    // only once the try passes it, as 2500 does against 2400.
    r = DailyGame::ScoreTry(r, 400);
    EXPECT_EQ(r.lastScore, 1932);
    EXPECT_EQ(r.best, 2400);
    r = DailyGame::ScoreTry(r, 2500);
    EXPECT_EQ(r.best, 2500);
}

TEST(DailyRulesTest, TheShareLineGroupsTheScoreByThousands) {
    const std::pair<int, const char*> cases[] = {
        {1932, "Sugarfall daily 2027-01-03 \u00B7 1,932"},
        {0, "Sugarfall daily 2027-01-03 \u00B7 0"},
        {999, "Sugarfall daily 2027-01-03 \u00B7 999"},
        {1000, "Sugarfall daily 2027-01-03 \u00B7 1,000"},
        {1234567, "Sugarfall daily 2027-01-03 \u00B7 1,234,567"},
    };
    // Commas split the digits in threes from the right: 999 has none, 1000 is the first to get one
    // and 1234567 gets two.
    for (auto [score, line] : cases) EXPECT_EQ(DailyGame::ShareLine("2027-01-03", score), line);
    // The same line with the middle dot typed directly, which ties the escaped character above to
    // what a player sees.
    EXPECT_EQ(DailyGame::ShareLine("2027-01-03", 1932), "Sugarfall daily 2027-01-03 · 1,932");
}

TEST(DailyRulesTest, OldAndDamagedSavesReadAsNoTryYet) {
    const fs::path dir = FreshTempFolder("sugarfall_daily_saves");
    ASSERT_FALSE(dir.empty());
    {
        // A save from before the daily game, and one with its keys damaged by hand.
        std::ofstream(dir / "prefs.json") << R"({"HighScore": {"int": 700},
            "DailyDate": {"string": "3 Jan"}, "DailyStreak": {"int": -4},
            "DailyBest": {"string": "lots"}})";
        // The stream that wrote the save was a temporary, closed at the end of its statement, so
        // the file is complete before the host opens it.
        HeadlessHost::Options o;
        o.dataDir = dir.string();
        HeadlessHost host(o);
        EXPECT_EQ(SavedPrefs::HighScore(), 700);
        // One damaged daily key is enough to doubt the record, and it reads as a whole as no try
        // yet, while the high score in the same file is still read.
        EXPECT_EQ(DailyGame::Load(), DailyRecord{});
        DailyGame::Save({"2027-01-03", 1932, 2400, 3});
        // The store is restarted between saving and loading, so the record has to outlive the
        // store that took it.
        host.RestartPrefs();
        EXPECT_EQ(DailyGame::Load(), (DailyRecord{"2027-01-03", 1932, 2400, 3}));
        EXPECT_EQ(SavedPrefs::HighScore(), 700);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(DailyOptionsTest, TodayAndDailyTakeOnlyDates) {
    const std::pair<std::vector<const char*>, bool> cases[] = {
        {{"sugarfall", "--today", "2027-01-03"}, true},
        {{"sugarfall", "--today", "2027-02-30"}, false},
        {{"sugarfall", "--today"}, false},
        {{"sugarfall", "--daily", "today"}, true},
        {{"sugarfall", "--daily", "2027-01-03"}, true},
        {{"sugarfall", "--daily", "tomorrow"}, false},
    };
    for (const auto& [args, ok] : cases) {
        ProgramOptions o;
        std::string error;
        // The arguments are passed with their count and no null at the end, so a row that stops
        // right after --today also checks that the parser does not read past them for a value.
        EXPECT_EQ(ParseProgramOptions(static_cast<int>(args.size()), args.data(), o, error), ok)
            << args.back();
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Daily games played on the headless host, on a data folder of the test's own.
class DailyGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_daily");
        ASSERT_FALSE(dir_.empty());
        Open("data");
    }
    // The leaderboard, the trace and the clipboard are shared by the whole process, so they are
    // put back or the next test would start with this one's. The host goes first, while they are
    // still there for it, and the folder last, once nothing has a file open in it.
    void TearDown() override {
        host_.reset();
        Leaderboard::Install(nullptr);
        Trace::Close();
        Clipboard::SetText("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A host on the data folder `name` (and a trace of its own), on 2027-01-03.
    void Open(const std::string& name) {
        // The old host must go before the new one is built: assigning over it would construct the
        // second while the first was still alive.
        host_.reset();
        Trace::Close();
        HeadlessHost::Options o;
        o.dataDir = (dir_ / name).string();
        // Every host gets the same seed, so when two hosts deal different candies the difference
        // comes from the date.
        o.seed = 9;
        o.today = "2027-01-03";
        host_ = std::make_unique<HeadlessHost>(o);
        SavedPrefs::SetHowToPlaySeen();  // no rules before the first game
        trace_ = dir_ / (name + "-trace.jsonl");
        ASSERT_TRUE(Trace::Open(trace_.string()));
    }
    HeadlessHost& host() { return *host_; }
    // Closes the trace so that all its lines are in the file, picks out the events of one name,
    // then opens it again. Events of other names are dropped on the way, so a test should ask once
    // for the stretch it has played.
    std::vector<json> TraceOf(const std::string& event) {
        Trace::Close();
        std::vector<json> out;
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);) {
            json e = json::parse(line);
            if (e["event"] == event) out.push_back(e);
        }
        EXPECT_TRUE(Trace::Open(trace_.string()));  // from here on, the events after these
        return out;
    }
    // Looks below the Canvas of the scene now active, so a pointer from before a scene change must
    // not be kept. Objects that are switched off are found too: the tests ask a hidden panel
    // whether it is active.
    GameObject* Find(const std::string& path) {
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        return canvas ? canvas->FindPath(path) : nullptr;
    }
    void Tap(GameObject* control) {
        ASSERT_NE(control, nullptr);
        // Press and release each get a frame of their own, so the game sees the pointer down
        // before it sees it go up.
        host().Press(RectOf(control)->ScreenCenter());
        host().Frame();
        host().Release();
        host().Frame();
    }
    // Today's game from the menu's button, a few drops, then the jar overflows.
    void PlayFromTheMenu(int drops = 6) {
        host().LoadScene("MainMenu");
        host().Frames(3);
        Tap(Find("SafeArea/Modes/DailyButton"));
        host().Frames(3);
        ASSERT_EQ(SceneManager::ActiveSceneName(), "FreeMode");
        DropAndEnd(drops);
    }
    void DropAndEnd(int drops) {
        for (int i = 0; i < drops; ++i) {
            // Four places are used in turn, -0.75, -0.25, 0.25 and 0.75, so two games with the
            // same number of drops are played alike.
            host().PressWorld(ScriptPlayer::DropPoint((i % 4) * 0.5f - 0.75f));
            host().Frame();
            host().Release();
            host().Frames(70);
        }
        ASSERT_TRUE(GameController::Instance);
        // The end is called for directly, so it does not depend on how the candies pile up; the
        // score is what the drops had made by then.
        GameController::Instance->FailByOverflow();
        host().Seconds(2);  // the card slides in
    }
    // The candies the game dealt, as the drops' trace has them.
    std::vector<std::string> Dealt() {
        std::vector<std::string> values;
        for (const json& d : TraceOf("drop")) values.push_back(d["value"].dump());
        return values;
    }
    std::string StatusKey() {
        // The key is compared instead of the shown text, so the tests do not depend on the
        // language. With no such panel the key is empty and the comparison fails without a crash.
        GameObject* status = Find("DailyResultPanel/Card/Status");
        return status ? status->GetComponent<LocalizedText>()->key : "";
    }

    fs::path dir_, trace_;
    std::unique_ptr<HeadlessHost> host_;
};

TEST_F(DailyGameTest, TheSameDateDealsTheSameCandiesOnTwoFoldersAndTheNextDateOthers) {
    PlayFromTheMenu(12);
    const std::vector<std::string> first = Dealt();
    // The candies and the seed are copied out here, because Open destroys this host and its game.
    const std::uint64_t seed = GameRecorder::Instance->Recording().seed;
    EXPECT_EQ(GameRecorder::Instance->Recording().daily, "2027-01-03");
    // Without this count, two games that traced no drops at all would compare as equal.
    ASSERT_EQ(first.size(), 12u);

    Open("other");  // another player, the same day
    PlayFromTheMenu(12);
    EXPECT_EQ(Dealt(), first);
    EXPECT_EQ(GameRecorder::Instance->Recording().seed, seed);

    Open("next");
    // Open starts every host on the 3rd, so the date is moved on before the game is entered from
    // the menu.
    host().SetToday("2027-01-04");
    PlayFromTheMenu(12);
    EXPECT_NE(Dealt(), first);
    EXPECT_EQ(GameRecorder::Instance->Recording().daily, "2027-01-04");
    EXPECT_EQ(GameRecorder::Instance->Recording().seed, GameRecorder::DailySeed("2027-01-04"));
}

TEST_F(DailyGameTest, TheDaysFirstGameIsItsTryAndTheRestArePractice) {
    PlayFromTheMenu();
    const int counted = GameController::Instance->score;
    EXPECT_TRUE(Find("DailyResultPanel")->activeInHierarchy());
    EXPECT_FALSE(Find("GameFailPanel")->activeInHierarchy()) << "the daily game's own card";
    EXPECT_EQ(StatusKey(), "result.daily_counted");
    // On a new folder the first try is also the best, so one score stands in both places and the
    // streak is 1.
    EXPECT_EQ(DailyGame::Load(), (DailyRecord{"2027-01-03", counted, counted, 1}));

    // Practice again from the card: the same day's game, not counted, saved nowhere.
    Tap(Find("DailyResultPanel/Card/PracticeButton"));
    host().Frames(3);
    EXPECT_EQ(GameRecorder::Instance->Recording().daily, "2027-01-03");
    EXPECT_TRUE(Find("SafeArea/DailyChip")->activeInHierarchy());
    EXPECT_EQ(Find("SafeArea/DailyChip/Line/Caption")->GetComponent<LocalizedText>()->key,
              "hud.practice");
    // Ten drops against the counted game's six, so the practice score has room to differ and would
    // show if it were saved.
    DropAndEnd(10);
    EXPECT_EQ(StatusKey(), "result.daily_practice");
    EXPECT_EQ(DailyGame::Load().lastScore, counted) << "practice leaves the try as it was";

    // The menu says the day is played; the next day counts again, one day longer.
    host().LoadScene("MainMenu");
    host().Frames(2);
    EXPECT_NE(Find("SafeArea/Modes/DailyButton/Date/Played"), nullptr);
    host().SetToday("2027-01-04");
    PlayFromTheMenu();
    EXPECT_EQ(StatusKey(), "result.daily_counted");
    EXPECT_EQ(DailyGame::Load().streak, 2);
    EXPECT_EQ(DailyGame::Load().lastDate, "2027-01-04");

    // One trace covers all three games, since Open was called only once; the started events
    // therefore list their kinds in the order played.
    const std::vector<json> daily = TraceOf("daily");
    std::vector<std::string> kinds;
    for (const json& e : daily)
        if (e["state"] == "started") kinds.push_back(e["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"counted", "practice", "counted"}));
    ASSERT_FALSE(daily.empty());
    EXPECT_EQ(daily.back()["state"], "finished");
    EXPECT_EQ(daily.back()["streak"], 2);
    EXPECT_EQ(daily.back()["date"], "2027-01-04");
}

TEST_F(DailyGameTest, ATryLeftHalfWayIsTakenWithTheScoreItHad) {
    host().LoadScene("MainMenu");
    host().Frames(3);
    Tap(Find("SafeArea/Modes/DailyButton"));
    host().Frames(3);
    // Points are added directly, so the score at the moment of leaving is known exactly. No
    // overflow happens: leaving the scene is what has to store the 120.
    GameController::Instance->AddScore(120);
    host().LoadScene("MainMenu");
    host().Frames(2);
    EXPECT_EQ(DailyGame::Load(), (DailyRecord{"2027-01-03", 120, 120, 1}));
    Tap(Find("SafeArea/Modes/DailyButton"));
    host().Frames(3);
    // The abandoned game has used up the day, so going in again the same day is practice.
    EXPECT_EQ(GameController::Instance->dailyKind, "practice");
}

TEST_F(DailyGameTest, TheCardCopiesTheShareLine) {
    PlayFromTheMenu();
    const int score = GameController::Instance->score;
    Tap(Find("DailyResultPanel/Card/ShareButton"));
    EXPECT_EQ(Clipboard::GetText(), DailyGame::ShareLine("2027-01-03", score));
    EXPECT_EQ(Find("DailyResultPanel/Card/ShareButton/Caption")->GetComponent<LocalizedText>()->key,
              "result.copied");
    const std::vector<json> daily = TraceOf("daily");
    ASSERT_FALSE(daily.empty());
    EXPECT_EQ(daily.back()["state"], "shared");
    EXPECT_EQ(daily.back()["text"], DailyGame::ShareLine("2027-01-03", score));
    // The desktop has no page address to share.
    EXPECT_EQ(Find("DailyResultPanel/Card/LinkButton"), nullptr);
}

TEST_F(DailyGameTest, WatchingADailyGameCountsNothing) {
    PlayFromTheMenu();
    const DailyRecord saved = DailyGame::Load();
    Tap(Find("DailyResultPanel/Card/WatchButton"));
    host().Frames(3);
    // Needed before the loop: if no playback had started, the loop would end at once and the
    // record would be unchanged for the wrong reason.
    ASSERT_TRUE(GameRecorder::Replaying());
    EXPECT_EQ(GameController::Instance->dailyKind, "watched");
    // At most 3600 frames, so a playback that does not finish cannot hang the test.
    for (int n = 0; n < 60 * 60 && GameRecorder::PlaybackRunning(); ++n) host().Frame();
    host().Seconds(2);
    EXPECT_EQ(DailyGame::Load(), saved);
}

TEST_F(DailyGameTest, TheLeaderboardGetsTheDayOfACountedTryAndNoPractice) {
    // Nothing listens on port 1: the games wait in the queue, as they were sent.
    const fs::path folder = dir_ / "lb";
    Leaderboard::Install(std::make_shared<Leaderboard>("http://127.0.0.1:1", folder.string()));
    PlayFromTheMenu();
    std::vector<fs::path> queued;
    for (const auto& e : fs::directory_iterator(folder / "queue")) queued.push_back(e.path());
    // One finished game makes one queued file. The date must stand both beside the recording and
    // inside it; the recording travels as text within the JSON, hence the second parse.
    ASSERT_EQ(queued.size(), 1u);
    std::ifstream in(queued[0]);
    const json body = json::parse(in);
    EXPECT_EQ(body["mode"], "FreeStyle");
    EXPECT_EQ(body["level"], 0);
    EXPECT_EQ(body["daily"], "2027-01-03");
    EXPECT_EQ(json::parse(body["recording"].get<std::string>())["daily"], "2027-01-03");

    Tap(Find("DailyResultPanel/Card/PracticeButton"));
    host().Frames(3);
    DropAndEnd(4);
    size_t after = 0;
    // Adds 1 for each regular file, so the practice game must leave the count at the 1 from
    // before.
    for (const auto& e : fs::directory_iterator(folder / "queue")) after += e.is_regular_file();
    EXPECT_EQ(after, 1u) << "practice stays off the day's board";
    host_.reset();
    Leaderboard::Install(nullptr);
}

}  // namespace
