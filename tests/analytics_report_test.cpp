// analytics_report's reading of analytics.jsonl: sessions, games per mode with their fail
// reasons, the level funnel, the videos' results, lines that are no events; and the
// funnel's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/temp_folder.h"
#include "tools/analytics_summary.h"

namespace fs = std::filesystem;

namespace {

// Two sessions: level 1 won then level 2 lost to an overflow; a free game lost when the
// stock ran out; a time challenge won; videos, a power-up, a pack, a replay and an error.
constexpr const char* kTwoSessions = R"(
{"category":"progression","status":"Start","progression01":"Levels_001","session":"a"}
{"category":"progression","status":"Complete","progression01":"Levels_001","session":"a"}
{"category":"design","event_id":"Score:Levels_001","value":588,"session":"a"}
{"category":"progression","status":"Start","progression01":"Levels_002","session":"a"}
{"category":"progression","status":"Fail","progression01":"Levels_002","progression02":"overflow","session":"a"}
{"category":"design","event_id":"RewardedVideo:Offered:PowerUp2","session":"a"}
{"category":"design","event_id":"RewardedVideo:Shown:rewardedVideo","session":"a"}
{"category":"design","event_id":"RewardedVideo:Rewarded:rewardedVideo","session":"a"}
{"category":"design","event_id":"PowerUp:Used:PowerUp2","session":"a"}
{"category":"progression","status":"Start","progression01":"FreeMode","session":"b"}
{"category":"progression","status":"Fail","progression01":"FreeMode","progression02":"stock","session":"b"}
{"category":"progression","status":"Start","progression01":"TimeBased_64","session":"b"}
{"category":"progression","status":"Complete","progression01":"TimeBased_64","session":"b"}
{"category":"progression","status":"Start","progression01":"Levels_001","session":"b"}
{"category":"design","event_id":"Pack:Chosen:2","session":"b"}
{"category":"design","event_id":"Replay:Watched:Stages","session":"b"}
{"category":"error","severity":"Error","message":"Cannot find file: Localization/Klingon","session":"b"}
not an event
{"category":
[1, 2]
)";

// The sample text goes into one summary, which is checked twice: first its counters, then the
// report made from them. Session b starts level 1 and never ends it, so Levels has 3 started
// against 1 won and 1 lost, and the missing end must not be counted as either.
TEST(AnalyticsReportTest, EventsAddUpToGamesFunnelVideosAndErrors) {
    AnalyticsSummary s;
    AddAnalyticsText(kTwoSessions, s);
    EXPECT_EQ(s.events, 17);
    // The three are the plain words, the cut-off object and the array, which is valid JSON but no
    // object. The blank line that opens the raw string is not among them.
    EXPECT_EQ(s.skippedLines, 3);
    EXPECT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.modes["Levels"].started, 3);
    EXPECT_EQ(s.modes["Levels"].won, 1);
    EXPECT_EQ(s.modes["Levels"].failReasons["overflow"], 1);
    EXPECT_EQ(s.modes["FreeMode"].failReasons["stock"], 1);
    // The mode is the part of the name before the underscore, so TimeBased_64 counts under
    // TimeBased, just as Levels_001 and Levels_002 both count under Levels.
    EXPECT_EQ(s.modes["TimeBased"].won, 1);
    // Levels are looked up by their number, not by position: two entries, 1 and 2. Level 1 was
    // started once in each session and won once, which gives the 50% below.
    ASSERT_EQ(s.levels.size(), 2u);
    EXPECT_EQ(s.levels[1].started, 2);
    EXPECT_EQ(s.levels[1].won, 1);
    EXPECT_EQ(s.levels[2].failed, 1);
    EXPECT_EQ(s.videos["Shown"], 1);
    EXPECT_EQ(s.videos["Rewarded"], 1);
    EXPECT_EQ(s.powerUps["PowerUp2"], 1);
    EXPECT_EQ(s.choices["Pack 2"], 1);
    EXPECT_EQ(s.replaysWatched, 1);
    EXPECT_EQ(s.errors["Cannot find file: Localization/Klingon"], 1);

    const std::string report = AnalyticsReportText(s);
    // Each piece may stand anywhere in the report, so the order of its lines is free, but the
    // order inside a line is not: the videos come by name, Offered, Rewarded, Shown. Text added
    // directly counts as one file.
    for (const char* line :
         {"17 events in 1 file, 2 sessions (3 lines were no event, skipped)",
          "Levels: 3 started, 1 won, 1 lost (overflow 1)", "level 1: 2 started, 1 won (50%)",
          "level 2: 1 started, 0 won (0%)", "Rewarded videos: Offered 1, Rewarded 1, Shown 1",
          "Replays watched: 1", "1 x Cannot find file: Localization/Klingon"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
}

// One summary takes all three attempts. The report still says 1 file at the end, so an attempt
// that fails must leave the file count alone.
TEST(AnalyticsReportTest, AFileThatCannotBeReadIsSaidSoAndAnEmptyOneReportsNothing) {
    const fs::path dir = FreshTempFolder("analytics_report");
    ASSERT_FALSE(dir.empty());
    AnalyticsSummary s;
    std::string error;
    EXPECT_FALSE(AddAnalyticsFile((dir / "missing.jsonl").string(), s, error));
    EXPECT_FALSE(error.empty());
    // The error text is still filled from the attempt before, so here the return value is what
    // tells.
    EXPECT_FALSE(AddAnalyticsFile(dir.string(), s, error)) << "a folder is no file";
    // Opening the stream creates the file and closing it at once leaves it at zero bytes, which
    // must read as a success.
    std::ofstream(dir / "empty.jsonl").close();
    ASSERT_TRUE(AddAnalyticsFile((dir / "empty.jsonl").string(), s, error)) << error;
    const std::string report = AnalyticsReportText(s);
    EXPECT_NE(report.find("0 events in 1 file, 0 sessions"), std::string::npos) << report;
    EXPECT_NE(report.find("no stage was played"), std::string::npos) << report;
    fs::remove_all(dir);
}

TEST(AnalyticsReportTest, TheFunnelIsDrawnIntoAPicture) {
    const fs::path dir = FreshTempFolder("analytics_funnel");
    ASSERT_FALSE(dir.empty());
    // The empty text gives a summary without levels, and that too must yield a picture, not a
    // failure.
    for (const char* text : {kTwoSessions, ""}) {
        AnalyticsSummary s;
        AddAnalyticsText(text, s);
        const fs::path png = dir / "funnel.png";
        ASSERT_TRUE(DrawLevelFunnel(s, png.string()));
        ASSERT_TRUE(fs::is_regular_file(png));
        // A lower bound on the size shows that something was written; what is drawn is not
        // checked.
        EXPECT_GT(fs::file_size(png), 1000u);
        // Removed so that the second round cannot pass on the picture left by the first.
        fs::remove(png);
    }
    fs::remove_all(dir);
}

}  // namespace
