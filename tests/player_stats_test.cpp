// The player's statistics: what one game adds (by mode and outcome, a table of cases), what
// a hand-edited or full count does, that they are saved and read back across runs, that a
// save from before them loads with its own keys whole and the best game kept in replays/,
// and, on the real scenes, that a game played counts what its trace saw while a game left
// before its first drop or watched back counts nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/game_recording.h"
#include "rules/player_stats.h"
#include "scenes/all_scenes.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Feeds finished games to PlayerStats and compares the snapshot read back. The first tests build
// games by hand and count them on a host without a data folder; the later ones use a temporary
// folder, where a second host on the same data stands for the next run. The last test plays real
// scenes and takes its expected numbers from the trace the game wrote.
FinishedGame Game(GameMode mode, const char* outcome, int score, int merges, int biggest,
                  double seconds) {
    FinishedGame g;
    g.mode = mode;
    g.outcome = outcome;
    g.score = score;
    g.merges = merges;
    g.biggestCandy = biggest;
    g.seconds = seconds;
    return g;
}

constexpr GameMode kFree = GameMode::FreeStyle, kTime = GameMode::TimeChallenge,
                   kLevels = GameMode::Stages;

TEST(PlayerStatsTest, EachGameCountsByItsModeAndOutcome) {
    struct Expect {
        // What best holds depends on the mode: a score in free style and levels, where higher is
        // better, and whole seconds of the quickest win in time challenge, where lower is better.
        // 0 means there is none yet.
        int games, wins, best;
    };
    struct Case {
        const char* what;
        std::vector<FinishedGame> games;
        GameMode mode;
        // Expected for the one mode named above; the merges, biggest candy and seconds that follow
        // run over the games of all modes together.
        Expect mode_;
        int merges, biggest, seconds;
    };
    // Worked through for the four time challenge games: wins of 95.2, 80.6 and 150 s give a best
    // of 80.6, kept as 81; the lost one adds to games, merges (30 + 40 + 28 + 50 = 148) and
    // seconds (525.8, kept as 526) but not to wins. In the levels case the 900 of the game left is
    // passed over and the lost game's 650 beats the win's 600.
    const std::vector<Case> cases = {
        {"nothing played", {}, kFree, {0, 0, 0}, 0, 0, 0},
        {"a free game lost",
         {Game(kFree, "fail", 300, 5, 32, 61.4)},
         kFree,
         {1, 0, 300},
         5,
         32,
         61},
        {"a lower free game keeps the best, a higher one takes it",
         {Game(kFree, "fail", 300, 5, 32, 60), Game(kFree, "fail", 120, 2, 16, 30),
          Game(kFree, "fail", 301, 9, 64, 90)},
         kFree,
         {3, 0, 301},
         16,
         64,
         180},
        {"a free game left after a drop is a game, and its score no best",
         {Game(kFree, "left", 900, 20, 128, 45)},
         kFree,
         {1, 0, 0},
         20,
         128,
         45},
        {"time challenge: the quickest win is the best, a loss is none",
         {Game(kTime, "win", 0, 30, 128, 95.2), Game(kTime, "fail", 0, 40, 64, 200),
          Game(kTime, "win", 0, 28, 128, 80.6), Game(kTime, "win", 0, 50, 256, 150)},
         kTime,
         {4, 3, 81},
         148,
         256,
         526},
        {"time challenge lost only: no best",
         {Game(kTime, "fail", 0, 10, 32, 100)},
         kTime,
         {1, 0, 0},
         10,
         32,
         100},
        {"levels: wins counted, the best score whether won or lost",
         {Game(kLevels, "win", 600, 31, 128, 70), Game(kLevels, "fail", 650, 33, 64, 80),
          Game(kLevels, "left", 900, 40, 128, 50)},
         kLevels,
         {3, 1, 650},
         104,
         128,
         200},
        {"the modes keep apart",
         {Game(kFree, "fail", 500, 1, 8, 10), Game(kLevels, "win", 700, 1, 4, 10)},
         kFree,
         {1, 0, 500},
         2,
         8,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew inside the loop, so no case starts from the counts of the one before.
        HeadlessHost host;  // a store in memory, and no data folder
        for (const FinishedGame& g : c.games) PlayerStats::Count(g);
        const PlayerStatsSnapshot s = PlayerStats::Read();
        EXPECT_EQ(s.of(c.mode).games, c.mode_.games);
        EXPECT_EQ(s.of(c.mode).wins, c.mode_.wins);
        EXPECT_EQ(s.of(c.mode).best, c.mode_.best);
        // The total over the modes: in the last case it is 2 while free style alone has 1.
        EXPECT_EQ(s.games(), static_cast<int>(c.games.size()));
        EXPECT_EQ(s.merges, c.merges);
        EXPECT_EQ(s.biggestCandy, c.biggest);
        EXPECT_EQ(s.secondsPlayed, c.seconds);
    }
}

TEST(PlayerStatsTest, AHandEditedCountStartsFromNothingAndAFullOneStaysFull) {
    HeadlessHost host;
    // A negative count reads as 0, so the game counted below makes it 1 and not -39.
    PlayerPrefs::SetInt(PrefKey::StatsGamesFreeStyle, -40);
    PlayerPrefs::SetString(PrefKey::StatsMerges, "lots");  // another kind reads as missing
    // Adding the 3600 seconds of the game below would overflow an int; the sum has to stop at
    // INT_MAX instead.
    PlayerPrefs::SetInt(PrefKey::StatsSecondsPlayed, INT_MAX - 10);
    PlayerPrefs::SetInt(PrefKey::StatsBestFreeStyle, -5);
    // Read before anything is counted: the bad values are already taken as 0 on reading, not just
    // mended by the next write.
    EXPECT_EQ(PlayerStats::Read().of(kFree).games, 0);
    EXPECT_EQ(PlayerStats::Read().merges, 0);
    PlayerStats::Count(Game(kFree, "fail", 40, 3, 16, 3600));
    const PlayerStatsSnapshot s = PlayerStats::Read();
    EXPECT_EQ(s.of(kFree).games, 1);
    EXPECT_EQ(s.of(kFree).best, 40);
    EXPECT_EQ(s.merges, 3);
    EXPECT_EQ(s.secondsPlayed, INT_MAX);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKey::StatsMerges), 3);  // the key has its kind again
}

// Gives each test a folder of its own for the saved data and the trace. Calls to Host share that
// data folder, so a test can end one run and begin another on the same save.
class PlayerStatsSavesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_stats");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        // Closed before the folder goes, since the trace file lies inside it. The error_code form
        // of remove_all reports a failed cleanup without throwing.
        Trace::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::unique_ptr<HeadlessHost> Host(std::uint64_t seed = 5) {
        HeadlessHost::Options o;
        o.dataDir = (dir_ / "data").string();
        o.seed = seed;
        return std::make_unique<HeadlessHost>(o);
    }
    // An ofstream does not create folders, so they are made first. The stream is a temporary and
    // closes at the end of its statement, which puts the text on disk before a host looks for it.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Every line of that event so far (opening the trace again empties its file, so the
    // lines read are kept here).
    std::vector<json> TraceOf(const std::string& event) {
        // Closing first makes sure the last lines are in the file. This call then adds what was
        // written since the previous one to traced_ and starts the file afresh, so the trace is
        // open again on return.
        Trace::Close();
        std::ifstream in(dir_ / "trace.jsonl");
        for (std::string line; std::getline(in, line);) traced_.push_back(json::parse(line));
        EXPECT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
        // Picked from the kept lines and not from the file, so asking for "merge" first does not
        // lose the "stats" lines read along with it.
        std::vector<json> out;
        for (const json& e : traced_)
            if (e["event"] == event) out.push_back(e);
        return out;
    }
    fs::path dir_;
    std::vector<json> traced_;
};

TEST_F(PlayerStatsSavesTest, TheCountsAreSavedAndReadBackByTheNextRun) {
    {
        // The inner block ends the first run. Nothing here asks for a save, so the counts must
        // have reached the folder by the time this host is gone.
        auto host = Host();
        PlayerStats::Count(Game(kTime, "win", 0, 12, 128, 75));
        PlayerStats::Count(Game(kFree, "fail", 420, 20, 64, 100));
    }
    auto host = Host();
    const PlayerStatsSnapshot s = PlayerStats::Read();
    EXPECT_EQ(s.of(kTime).games, 1);
    EXPECT_EQ(s.of(kTime).wins, 1);
    EXPECT_EQ(s.of(kTime).best, 75);
    EXPECT_EQ(s.of(kFree).best, 420);
    // Sums over both modes: 12 + 20 merges, and 75 + 100 seconds below.
    EXPECT_EQ(s.merges, 32);
    EXPECT_EQ(s.biggestCandy, 128);
    EXPECT_EQ(s.secondsPlayed, 175);
}

TEST_F(PlayerStatsSavesTest, ASaveFromBeforeTheStatisticsLoadsWholeWithItsKeptBests) {
    // An earlier build's save: its own keys, no statistics, and the best games it kept.
    Write(dir_ / "data" / "prefs.json",
          R"({"HighScore": {"int": 1932}, "MaxUnlockLevels": {"int": 4},)"
          R"( "PlayerName": {"string": "Mira"}, "SoundVolume": {"float": 0.5}})");
    GameRecording free;
    free.mode = kFree;
    free.score = 1932;
    free.frames = 9000;
    free.outcome = "fail";
    // Starts as a copy of the free game; for this mode the frames matter, as its best is a time
    // and not a score.
    GameRecording time = free;
    time.mode = kTime;
    time.score = 0;
    time.frames = 5430;  // 90.5 s
    time.outcome = "win";
    Write(dir_ / "data" / "replays" / "best-FreeStyle.json", free.ToText());
    Write(dir_ / "data" / "replays" / "best-TimeChallenge.json", time.ToText());

    auto host = Host();
    EXPECT_EQ(SavedPrefs::HighScore(), 1932);
    EXPECT_EQ(SavedPrefs::MaxUnlockLevels(), 4);
    EXPECT_FLOAT_EQ(SavedPrefs::SoundVolume(), 0.5f);
    PlayerStatsSnapshot s = PlayerStats::Read();
    // The kept recordings supply bests but are not counted as games played.
    EXPECT_EQ(s.games(), 0);
    EXPECT_EQ(s.of(kFree).best, 1932);
    // 5430 frames at 60 a second are 90.5 s, which rounds up to 91.
    EXPECT_EQ(s.of(kTime).best, 91);
    EXPECT_EQ(s.of(kLevels).best, 0);
    // The next game starts from those bests: a lower one keeps them, and they are the
    // keys' from then on.
    PlayerStats::Count(Game(kFree, "fail", 1000, 1, 8, 10));
    // Slower than 91 s, as the 1000 above is lower than 1932, so neither may replace its best.
    PlayerStats::Count(Game(kTime, "win", 0, 1, 64, 120));
    host->RestartPrefs();
    s = PlayerStats::Read();
    EXPECT_EQ(s.of(kFree).best, 1932);
    EXPECT_EQ(s.of(kTime).best, 91);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKey::StatsBestFreeStyle), 1932);
    // Counting games leaves the keys it does not own as they were.
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName), "Mira");
}

// Drops across the jar every 67 frames until the game ends or `drops` have fallen.
void Play(HeadlessHost& host, int drops) {
    for (int i = 0; i < drops && !GameController::IsGameOver(); ++i) {
        // Goes round five places: -1, -0.5, 0, 0.5 and 1.
        const float x = (i % 5) * 0.5f - 1.0f;
        host.PressWorld(ScriptPlayer::DropPoint(x));
        host.Frame();
        host.Release();
        host.Frames(66);
    }
}

TEST_F(PlayerStatsSavesTest, AGamePlayedCountsWhatItsTraceSawAndAWatchedOneNothing) {
    auto host = Host(7);
    ASSERT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
    // These two are static, not part of the scene, so they are set before it loads.
    GameController::LevelNumber = 1;
    GameController::RequiredScore = GameController::RequiredScoreFor(1);
    host->LoadScene("Levels");
    // 150 is an upper limit: the play stops at game over, and the next line insists that it came.
    Play(*host, 150);
    ASSERT_TRUE(GameController::IsGameOver());
    // A level's best is its score whether won or lost, so this is the expected best for either
    // outcome.
    const int score = GameController::Instance->score;
    host->Seconds(2);
    const std::vector<json> merges = TraceOf("merge");
    std::vector<json> counted = TraceOf("stats");
    ASSERT_EQ(counted.size(), 1u);
    int biggest = 0;
    // The biggest candy is expected to be the largest value that a merge produced.
    for (const json& m : merges) biggest = std::max(biggest, m["to"].get<int>());
    const json outcome = TraceOf("outcome").back();
    EXPECT_EQ(counted[0]["action"], "counted");
    EXPECT_EQ(counted[0]["mode"], "Stages");
    EXPECT_EQ(counted[0]["outcome"], outcome["kind"]);
    EXPECT_EQ(counted[0]["games"], 1);
    // The test does not fix how the game ends; it follows the outcome the trace recorded.
    EXPECT_EQ(counted[0]["wins"], outcome["kind"] == "win" ? 1 : 0);
    EXPECT_EQ(counted[0]["best"], score);
    EXPECT_EQ(counted[0]["merges"], static_cast<int>(merges.size()));
    EXPECT_EQ(counted[0]["biggestCandy"], biggest);
    EXPECT_GT(counted[0]["secondsPlayed"].get<int>(), 10);
    const PlayerStatsSnapshot before = PlayerStats::Read();
    EXPECT_EQ(before.merges, static_cast<int>(merges.size()));

    // Watched back to its end, and then left: nothing more is counted.
    ASSERT_TRUE(GameRecorder::Instance->WatchAgain());
    host->Frame();
    // At most 36000 frames, ten minutes of play, so a playback that never stopped could not hang
    // the test.
    for (int n = 0; n < 60 * 600 && GameRecorder::PlaybackRunning(); ++n) host->Frame();
    host->LoadScene("MainMenu");
    host->Frame();
    // The one line is still the one from the game played, since TraceOf keeps earlier lines.
    EXPECT_EQ(TraceOf("stats").size(), 1u);

    // A free game left before its first drop is no game; one left after a drop is.
    host->LoadScene("FreeMode");
    host->Seconds(3);
    host->LoadScene("MainMenu");
    EXPECT_EQ(PlayerStats::Read().of(kFree).games, 0);
    host->LoadScene("FreeMode");
    // Three drops are too few to count on an ending; it is the scene change that closes this game
    // as "left".
    Play(*host, 3);
    host->LoadScene("MainMenu");
    counted = TraceOf("stats");
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[1]["mode"], "FreeStyle");
    EXPECT_EQ(counted[1]["outcome"], "left");
    const PlayerStatsSnapshot after = PlayerStats::Read();
    EXPECT_EQ(after.of(kFree).games, 1);
    EXPECT_EQ(after.of(kLevels).games, 1);
    EXPECT_EQ(after.of(kFree).best, 0) << "a game left sets no best";
    // Three drops may merge nothing, so merges need not grow, while the time played must.
    EXPECT_GE(after.merges, before.merges);
    EXPECT_GT(after.secondsPlayed, before.secondsPlayed);
}

}  // namespace
