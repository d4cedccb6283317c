// What a session of play leaves in analytics.jsonl: a progression start and its end with the
// score for each game, the power-ups used and the rewarded videos offered, shown and
// rewarded; a game watched back counts as a replay watched and as no game played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/game_analytics.h"
#include "platform/host/program.h"
#include "platform/services/local_analytics.h"
#include "scenes/all_scenes.h"
#include "tests/temp_folder.h"
#include "tools/analytics_summary.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Each test plays whole sessions through RunProgram in this process, then reads back what they
// left on disk. File places a name inside the test's own temp folder, Run passes the command line,
// and Events turns the analytics file into short strings that Has and the ordered searches match
// by prefix.
class GameAnalyticsRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_game_analytics");
        // A fatal failure here keeps the test body from running. With an empty dir_, File would
        // give bare relative names and the sessions would write into the working directory.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown; the
        // result is ignored on purpose, as the checks are over by then.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    int Run(std::vector<std::string> args) {
        // The program name goes in first because argv[0] is by custom the program itself. It has
        // to happen before the pointers are taken below, since inserting moves the strings that
        // argv points into.
        args.insert(args.begin(), "sugarfall");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return RunProgram(static_cast<int>(argv.size()), argv.data());
    }
    // The events of a data folder's analytics file, as "category status/id name [value]".
    std::vector<std::string> Events(const std::string& data) const {
        std::vector<std::string> out;
        // If the session wrote no file, the stream fails to open, the loop reads nothing and the
        // list comes back empty; a check that something is absent would then pass for the wrong
        // reason.
        std::ifstream in(File(data + "/" + LocalAnalytics::kFileName));
        for (std::string line; std::getline(in, line);) {
            // One JSON object per line; a malformed line makes parse throw, which fails the test.
            // Categories other than progression and design are dropped below.
            const json e = json::parse(line);
            const std::string category = e["category"];
            if (category == "progression") {
                std::string text = "progression " + e["status"].get<std::string>() + " " +
                                   e["progression01"].get<std::string>();
                // The second part is optional. For a failed time challenge it holds the reason,
                // giving for example "progression Fail TimeBased_128 time".
                if (e.contains("progression02"))
                    text += " " + e["progression02"].get<std::string>();
                out.push_back(text);
            } else if (category == "design") {
                std::string text = "design " + e["event_id"].get<std::string>();
                if (e.contains("value")) text += " " + std::to_string(e["value"].get<int>());
                out.push_back(text);
            }
        }
        return out;
    }
    // Prefix match: rfind with position 0 can only match at the start of the string. That lets
    // callers leave off the parts that vary, such as a score or a randomly picked target.
    static bool Has(const std::vector<std::string>& events, const std::string& prefix) {
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    fs::path dir_;
};

TEST_F(GameAnalyticsRunTest, DailyGamesSayWhetherTheyWereTheDaysTryOrPractice) {
    // Drops on the middle until the jar overflows, twice on the same day.
    std::string middle;
    // Lines read "time drop x". The drops come 1.02 s apart from 1.0 s on; the last, at 1.0 + 39 *
    // 1.02 = 40.78 s, lies past the 40 s that each run lasts.
    for (int i = 0; i < 40; ++i) middle += std::to_string(1.0 + i * 1.02) + " drop 0\n";
    std::ofstream(File("middle.txt")) << middle;
    // The label serves only the failure trace. Both runs get identical arguments and the same data
    // folder, so what makes the second one practice is what the first left there.
    for (const char* kind : {"Counted", "Practice"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Run({"--headless", "--daily", "today", "--today", "2027-01-03", "--data-dir",
                       File("data"), "--script", File("middle.txt"), "--seconds", "40"}),
                  0);
    }
    const std::vector<std::string> events = Events("data");
    const std::vector<std::string> expected = {
        "design Daily:Started:Counted", "design Daily:Score:Counted",
        "design Daily:Started:Practice", "design Daily:Score:Practice"};
    // The expected entries must appear in this order, with other events allowed between them. The
    // position carries over from one entry to the next, so an event found too early does not
    // count.
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < events.size() && events[at].rfind(want, 0) != 0) ++at;
        ASSERT_LT(at, events.size()) << "no '" << want << "' (in order) among\n"
                                     << testing::PrintToString(events);
    }
}

TEST(GameAnalyticsTest, ProgressionNamesCarryTheModeAndItsLevelOrTarget) {
    // The level and target are both passed, and the mode decides which one shows: the free game
    // ignores both, the time challenge ignores the level. Stage numbers are padded to three
    // digits, and 1234 keeps its four.
    EXPECT_EQ(GameAnalytics::ProgressionName(GameMode::FreeStyle, 4, "64"), "FreeMode");
    EXPECT_EQ(GameAnalytics::ProgressionName(GameMode::TimeChallenge, 4, "128"), "TimeBased_128");
    EXPECT_EQ(GameAnalytics::ProgressionName(GameMode::Stages, 7, ""), "Levels_007");
    EXPECT_EQ(GameAnalytics::ProgressionName(GameMode::Stages, 1234, ""), "Levels_1234");
}

TEST_F(GameAnalyticsRunTest, ScriptedSessionsOfEachModeLeaveTheirGamesInTheFile) {
    // Enough drops for the first level; a few that make nothing of the time challenge's
    // target before its clock runs out; power-up 2 used, then offered and topped up by a
    // video in a free game.
    std::string levels, few;
    // Sixty drops 1.1 s apart, from 0.5 s to 65.4 s, with x cycling through -0.3, 0 and 0.3 so
    // that the candies land close together and merge.
    for (int i = 0; i < 60; ++i)
        levels +=
            std::to_string(0.5 + i * 1.1) + " drop " + std::to_string((i % 3) * 0.3 - 0.3) + "\n";
    for (int i = 0; i < 3; ++i)
        few += std::to_string(1.0 + i * 2) + " drop " + std::to_string(i * 1.5 - 1.5) + "\n";
    // The taps run from 0.5 s to 4.0 s among drops at 1, 3 and 5 s, though they stand after them
    // in the text. The first use spends the power-up, so the second leads to the video offer.
    const std::string topUp = few +
                              "0.5 tap Canvas/SafeArea/BottomBar/PowerUp2\n"
                              "0.7 tap Canvas/PowerUpPanel/Card/UseButton\n"
                              "1.0 tap Canvas/SafeArea/BottomBar/PowerUp2\n"
                              "1.2 tap Canvas/PowerUpPanel/Card/UseButton\n"
                              "1.5 tap Canvas/RewardedVideoPanel/Card/WatchVideoButton\n"
                              "4.0 tap HouseAdCanvas/Shade/CloseButton\n";
    struct Case {
        const char* scene;
        std::string script;
        const char* seconds;
        std::vector<std::string> expected;  // in this order, among the file's events
    };
    // The time challenge gets no target here, so its names are matched only up to "TimeBased_".
    // Its 310 s outlast the longest countdown, which is 300 s for target 256.
    const Case cases[] = {
        {"Levels",
         levels,
         "120",
         {"progression Start Levels_001", "progression Complete Levels_001",
          "design Score:Levels_001"}},
        {"TimeBased",
         few,
         "310",
         {"progression Start TimeBased_", "progression Fail TimeBased_",
          "design Score:TimeBased_"}},
        {"FreeMode",
         topUp,
         "6",
         {"progression Start FreeMode", "design PowerUp:Used:PowerUp2",
          "design RewardedVideo:Offered:PowerUp2", "design RewardedVideo:Shown:rewardedVideo",
          "design RewardedVideo:Rewarded:rewardedVideo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A folder per scene keeps the sessions' events apart, and the report and the replay below
        // pick them up again by these names.
        const std::string data = std::string("data-") + c.scene;
        std::ofstream(File("script.txt")) << c.script;
        ASSERT_EQ(Run({"--headless", "--scene", c.scene, "--seed", "5", "--data-dir", File(data),
                       "--script", File("script.txt"), "--seconds", c.seconds, "--ads",
                       "fill=1,network_errors=0,open_failures=0,latency=0.3,video=2"}),
                  0);
        const std::vector<std::string> events = Events(data);
        size_t at = 0;
        for (const std::string& want : c.expected) {
            while (at < events.size() && events[at].rfind(want, 0) != 0) ++at;
            ASSERT_LT(at, events.size()) << "no '" << want << "' (in order) among\n"
                                         << testing::PrintToString(events);
        }
    }
    // The stage's score went with its end; the time challenge ended on its clock.
    for (const std::string& e : Events("data-Levels")) {
        if (e.rfind("design Score:", 0) == 0) {
            // The score is the text after the last space; stoi skips the space itself. Level 1
            // needs 580, and the winning merge may overshoot it, hence at least rather than equal.
            EXPECT_GE(std::stoi(e.substr(e.rfind(' '))), 580);
        }
    }
    // Without this check the loop below would pass on a file that holds no failure at all.
    EXPECT_TRUE(Has(Events("data-TimeBased"), "progression Fail TimeBased_"));
    for (const std::string& e : Events("data-TimeBased")) {
        if (e.rfind("progression Fail", 0) == 0) {
            EXPECT_EQ(e.substr(e.rfind(' ') + 1), "time");
        }
    }

    // The report reads the sessions' files into games and the level funnel.
    AnalyticsSummary summary;
    // Each call adds to the same summary, so the counts below span the three sessions.
    for (const char* data : {"data-Levels", "data-TimeBased", "data-FreeMode"}) {
        std::string error;
        ASSERT_TRUE(AddAnalyticsFile(File(std::string(data) + "/" + LocalAnalytics::kFileName),
                                     summary, error))
            << error;
    }
    EXPECT_EQ(summary.sessions.size(), 3u);
    EXPECT_EQ(summary.levels[1].started, 1);
    EXPECT_EQ(summary.levels[1].won, 1);
    EXPECT_EQ(summary.modes["TimeBased"].failReasons["time"], 1);
    EXPECT_EQ(summary.videos["Rewarded"], 1);
    EXPECT_TRUE(DrawLevelFunnel(summary, File("funnel.png")));

    // Watching the stage back is a replay watched, and no game started or ended.
    ASSERT_EQ(Run({"--headless", "--data-dir", File("watch"), "--replay",
                   File("data-Levels/replays/last.json")}),
              0);
    // The replay writes to a folder of its own, as the stage's events would otherwise break the
    // two absence checks. Finding the replay event first shows that the file was written and read.
    const std::vector<std::string> watched = Events("watch");
    EXPECT_TRUE(Has(watched, "design Replay:Watched:Stages")) << testing::PrintToString(watched);
    EXPECT_FALSE(Has(watched, "progression")) << testing::PrintToString(watched);
    EXPECT_FALSE(Has(watched, "design Score:")) << testing::PrintToString(watched);
}

}  // namespace
