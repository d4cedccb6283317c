// Recordings of games: their text form and what it refuses, games of every mode played by
// a script and played back to the same drops, merges, score and outcome, and --replay on
// the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "merge/emitter_controller.h"
#include "platform/base/files.h"
#include "platform/base/random.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program.h"
#include "platform/host/program_options.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/scene.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/game_recording.h"
#include "scenes/all_scenes.h"
#include "scenes/play_scene.h"
#include "temp_folder.h"

namespace {
using nlohmann::json;
namespace fs = std::filesystem;

GameRecording Sample() {
    GameRecording r;
    r.build = "1.2.3";
    r.platform = "desktop";
    r.mode = GameMode::Stages;
    r.seed = 18446744073709551557ull;  // above what a double holds exactly
    r.clock = 12.345678901234567;
    r.level = 7;
    r.pack = 2;
    r.daily = "2027-01-03";
    r.assists = {"clock-off", "warning"};
    r.frames = 900;
    r.score = 1932;
    r.merges = 40;
    r.outcome = "win";
    r.events = {{RecordedEvent::Kind::Drop, 61, 1.2345678f},
                {RecordedEvent::Kind::PowerUp, 100, 0, 2},
                {RecordedEvent::Kind::Pick, 130, 0, 2, 4},
                {RecordedEvent::Kind::Pause, 200, 0, 0, -1, true},
                {RecordedEvent::Kind::Resume, 260, 0, 0, -1, false}};
    return r;
}

TEST(GameRecordingTest, TextReadsBackToTheSameRecording) {
    const GameRecording r = Sample();
    GameRecording back;
    std::string error;
    ASSERT_TRUE(GameRecording::Parse(r.ToText(), back, error)) << error;
    EXPECT_EQ(back.ToText(), r.ToText());
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.clock, r.clock);  // exactly: the replay starts its clock there
    ASSERT_EQ(back.events.size(), 5u);
    EXPECT_EQ(back.events[0].x, 1.2345678f);
    EXPECT_TRUE(back.events[3].between);
    EXPECT_EQ(back.events[2].candy, 4);
    EXPECT_EQ(back.assists, r.assists);
    // A recording made before the assists were written down has none.
    json older = json::parse(r.ToText());
    older.erase("assists");
    ASSERT_TRUE(GameRecording::Parse(older.dump(), back, error)) << error;
    EXPECT_TRUE(back.assists.empty());
}

TEST(GameRecordingTest, DamagedCutOtherVersionAndOversizedRecordingsAreRefusedInOneLine) {
    const std::string good = Sample().ToText();
    auto with = [&](const std::string& key, const json& value) {
        json doc = json::parse(good);
        doc[key] = value;
        return doc.dump();
    };
    auto withEvent = [&](const json& event) {
        json doc = json::parse(good);
        doc["events"].push_back(event);
        return doc.dump();
    };
    struct Case {
        std::string name, text, says;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "not complete JSON"},
        {"empty", "", "not complete JSON"},
        {"another file", R"({"items": []})", "not a Sugarfall recording"},
        {"next version", with("version", 2), "version 2"},
        {"version as text", with("version", "1"), "version \"1\""},
        {"too large", std::string(GameRecording::kMaxBytes + 1, ' '), "larger than"},
        {"unknown mode", with("mode", "Chess"), "mode"},
        {"seed not a number", with("seed", "12x"), "seed"},
        {"seed as a number", with("seed", 12), "seed"},
        {"bad date", with("daily", "3 Jan"), "daily"},
        {"bad outcome", with("outcome", "draw"), "outcome"},
        {"assists not a list", with("assists", "relaxed"), "assists"},
        {"assists not names", with("assists", {"Relaxed; DROP"}), "assists"},
        {"endless assists", with("assists", std::vector<std::string>(9, "warning")), "assists"},
        {"endless", with("frames", GameRecording::kMaxFrames + 1), "length"},
        {"event after the end", withEvent({901, "drop", 0.5}), "out of frame order"},
        {"event out of order", withEvent({10, "drop", 0.5}), "out of frame order"},
        {"unknown event", withEvent({900, "teleport"}), "unknown kind"},
        {"drop without x", withEvent({900, "drop"}), "drop"},
        {"drop far away", withEvent({900, "drop", 1e30}), "drop"},
        {"power-up 4", withEvent({900, "powerUp", 4}), "power-up"},
        {"pick of the clear", withEvent({900, "pick", 3, 0}), "pick"},
        {"drop between frames", withEvent({900, "drop", 0.5, "between"}), "between"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRecording out = Sample();
        out.score = -5;  // a mark: a refused text leaves out alone
        std::string error;
        EXPECT_FALSE(GameRecording::Parse(c.text, out, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(out.score, -5);
    }
}

// The events of a trace file that a replay must repeat, without the frame numbers (the
// replay's run started at another frame) and the saved best (a replay saves none), up to
// the outcome.
std::vector<json> GameEvents(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        json e = json::parse(line);
        const std::string name = e["event"];
        if (name != "drop" && name != "merge" && name != "score" && name != "outcome" &&
            name != "pick" && name != "clear")
            continue;
        e.erase("frame");
        e.erase("highScore");
        out.push_back(std::move(e));
        // The game is decided here; what settles behind the result panel until the player
        // leaves (a last merge of candies still rolling) is not part of it.
        if (name == "outcome") break;
    }
    return out;
}

// Plays a game of that scene the way a player would: drops held and moved before they
// fall, now and then a power-up with its pick, a pause and a lost focus; until the
// outcome or a minute of play, when the player leaves.
class ReplayModesTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_replay");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        Trace::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Plays one scripted game; returns the recording's text.
    std::string PlayOne(std::uint64_t seed, const std::string& trace) {
        HeadlessHost::Options o;
        o.dataDir = (dir_ / ("play" + std::to_string(seed))).string();
        o.seed = seed;
        HeadlessHost host(o);
        std::mt19937_64 player(seed);
        auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(player) < p; };
        auto between = [&](int lo, int hi) {
            return std::uniform_int_distribution<>(lo, hi)(player);
        };
        GameController::TargetName = chance(0.5) ? "" : "64";
        GameController::LevelNumber = between(1, 12);
        GameController::RequiredScore =
            GameController::RequiredScoreFor(GameController::LevelNumber);
        EXPECT_TRUE(Trace::Open(trace));
        host.LoadScene(GetParam());
        GameRecorder* recorder = GameRecorder::Instance.get();
        for (int frame = 0; frame < 3600 && recorder->Recording().outcome.empty();) {
            const float x = std::uniform_real_distribution<float>(-2.6f, 2.6f)(player);
            host.PressWorld(ScriptPlayer::DropPoint(x));
            for (int k = between(1, 12); k > 0; --k, ++frame) {
                host.Frame();
                host.MoveWorld(ScriptPlayer::DropPoint(x + 0.05f * k));
            }
            host.Release();
            for (int k = between(30, 90); k > 0; --k, ++frame) host.Frame();
            GameController* game = GameController::Instance.get();
            if (chance(0.08) && game && !game->isGameFailed) {  // a lost focus
                game->PauseGame();
                host.Frames(between(1, 20));
                game->ResumeGame();
            }
            ContainerController* board = recorder->board.get();
            GameObject* candies = EmitterController::Instance->AllActiveCircles.get();
            if (chance(0.1) && board && candies->childCount() > 2 && game && !game->isGameFailed) {
                const int power = between(1, 3);
                if (power == 3) {
                    board->OnSmall();
                } else {
                    power == 1 ? board->OnAny() : board->OnBigger();
                    host.Frame();
                    GameObject* candy = candies->GetChild(between(0, candies->childCount() - 1));
                    const Vector3 at = candy->transform.position();
                    host.TapWorld({at.x, at.y});
                    host.Frames(2);
                }
            }
        }
        host.Frame();  // what the last press did plays in a frame
        // Leaving the game ends its recording if the outcome has not.
        host.LoadScene("MainMenu");
        Trace::Close();
        const FileRead kept = ReadRegularFile(o.dataDir + "/replays/last.json", 1 << 22);
        EXPECT_EQ(kept.status, FileRead::Status::Ok) << kept.error;
        return kept.text;
    }

    // Plays a recording back headless; false when it did not finish.
    bool PlayBack(const std::string& text, const std::string& trace) {
        HeadlessHost::Options o;
        o.dataDir = (dir_ / "watch").string();
        o.seed = 99;  // the run's seed must not matter
        HeadlessHost host(o);
        GameRecording r;
        std::string error;
        EXPECT_TRUE(GameRecording::Parse(text, r, error)) << error;
        EXPECT_TRUE(Trace::Open(trace));
        host.LoadScene(GameRecorder::PlayNext(r));
        for (long n = 0; n < r.frames + 10 && GameRecorder::PlaybackRunning(); ++n) host.Frame();
        const bool finished = !GameRecorder::PlaybackRunning();
        host.LoadScene("MainMenu");
        Trace::Close();
        return finished;
    }

    fs::path dir_;
};

TEST_P(ReplayModesTest, TwentyScriptedGamesPlayBackToTheSameGame) {
    std::random_device device;
    for (int game = 0; game < 20; ++game) {
        const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string played = (dir_ / "played.jsonl").string();
        const std::string watched = (dir_ / "watched.jsonl").string();
        const std::string text = PlayOne(seed, played);
        ASSERT_TRUE(PlayBack(text, watched));
        const std::vector<json> a = GameEvents(played), b = GameEvents(watched);
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            ASSERT_EQ(a[i], b[i]) << "event " << i << " of " << a.size();
        ASSERT_EQ(a.size(), b.size());
        // The watch saved nothing of the player's: no recording, no best.
        EXPECT_FALSE(fs::exists(dir_ / "watch" / "replays"));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ReplayModesTest,
                         ::testing::Values("FreeMode", "TimeBased", "Levels"),
                         [](const auto& info) { return info.param; });

TEST(ReplayStreamsTest, AGameDealsTheSameCandiesWhateverElseTheRunDrew) {
    // Two runs of one seed: the second draws names and effects first, as a fresh data
    // folder's name step does; the game's seed and first candies stay the same.
    RegisterAllScenes();
    std::vector<std::string> firsts;
    for (int names : {0, 5}) {
        HeadlessHost::Options o;
        o.seed = 3;
        HeadlessHost host(o);
        for (int k = 0; k < names; ++k) Random::Of(RandomPurpose::Names).Next();
        for (int k = 0; k < names; ++k) Random::Of(RandomPurpose::Effects).Next();
        host.LoadScene("FreeMode");
        host.Frame();
        const GameRecorder* recorder = GameRecorder::Instance.get();
        firsts.push_back(std::to_string(recorder->Recording().seed) + " " +
                         EmitterController::Instance->CurrentCircle->name);
    }
    EXPECT_EQ(firsts[0], firsts[1]);
}
}  // namespace

namespace {
class ProgramReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_program_replay");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "sugarfall");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return RunProgram(static_cast<int>(argv.size()), argv.data());
    }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<json> Trace(const std::string& name, const std::string& event) const {
        std::vector<json> out;
        std::ifstream in(File(name));
        for (std::string line; std::getline(in, line);) {
            json e = json::parse(line);
            if (e["event"] == event) out.push_back(e);
        }
        return out;
    }
    fs::path dir_;
};

TEST_F(ProgramReplayTest, AScriptedRunsRecordingPlaysBackHeadlessToItsEnd) {
    std::ofstream script(File("drops.txt"));
    // Enough for the first level.
    for (int i = 0; i < 60; ++i) script << 0.5 + i * 1.1 << " drop " << (i % 3) * 0.3 - 0.3 << "\n";
    script.close();
    ASSERT_EQ(
        Run({"--headless", "--scene", "Levels", "--seed", "5", "--data-dir", File("d1"), "--script",
             File("drops.txt"), "--seconds", "120", "--trace", File("played.jsonl")}),
        0);
    const std::vector<json> recorded = Trace("played.jsonl", "replay");
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded[0]["state"], "recorded");
    const std::vector<json> outcome = Trace("played.jsonl", "outcome");
    ASSERT_EQ(outcome.size(), 1u) << "the script plays the game to its end";
    // No level was chosen, so the stage played (and recorded, for its board) is level 1.
    std::ifstream kept(File("d1/replays/last.json"));
    EXPECT_EQ(json::parse(kept, nullptr, false).value("level", -1), 1);

    // No --frames: the run lasts as long as the recording.
    ASSERT_EQ(Run({"--headless", "--data-dir", File("d2"), "--replay", File("d1/replays/last.json"),
                   "--trace", File("watched.jsonl")}),
              0);
    const std::vector<json> watched = Trace("watched.jsonl", "replay");
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0]["state"], "started");
    EXPECT_EQ(watched[1]["state"], "finished");
    EXPECT_EQ(watched[1]["matches"], true);
    EXPECT_EQ(watched[1]["score"], outcome[0]["score"]);
    auto withoutFrames = [](std::vector<json> events) {
        for (json& e : events) e.erase("frame");
        return events;
    };
    EXPECT_EQ(withoutFrames(Trace("watched.jsonl", "merge")),
              withoutFrames(Trace("played.jsonl", "merge")));
    EXPECT_FALSE(Trace("played.jsonl", "merge").empty());
}

TEST_F(ProgramReplayTest, AnAssistedGamePlaysBackWithItsOwnAssists) {
    // Candies piled on one spot overflow the jar; the warning assist lets them stand above
    // the line a while longer before the game fails, so with or without it the game ends
    // at another frame.
    std::ofstream script(File("pile.txt"));
    for (int i = 0; i < 30; ++i) script << 0.5 + i * 1.0 << " drop 0\n";
    script.close();
    fs::create_directories(File("d1"));
    std::ofstream(File("d1/prefs.json")) << R"({"OverflowWarning": {"string": "true"}})";
    ASSERT_EQ(
        Run({"--headless", "--scene", "FreeMode", "--seed", "7", "--data-dir", File("d1"),
             "--script", File("pile.txt"), "--seconds", "60", "--trace", File("played.jsonl")}),
        0);
    const std::vector<json> outcome = Trace("played.jsonl", "outcome");
    ASSERT_EQ(outcome.size(), 1u);
    ASSERT_EQ(outcome[0]["reason"], "overflow");
    ASSERT_FALSE(Trace("played.jsonl", "overflowWarning").empty());

    // Watched where no assist is on: the recording's own assists hold.
    ASSERT_EQ(Run({"--headless", "--data-dir", File("d2"), "--replay", File("d1/replays/last.json"),
                   "--trace", File("watched.jsonl")}),
              0);
    const std::vector<json> watched = Trace("watched.jsonl", "replay");
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[1]["matches"], true) << watched[1].dump();
    const std::vector<json> watchedOutcome = Trace("watched.jsonl", "outcome");
    ASSERT_EQ(watchedOutcome.size(), 1u);
    EXPECT_EQ(watchedOutcome[0]["frame"], outcome[0]["frame"]);
    EXPECT_EQ(watchedOutcome[0]["assists"], true);
}

TEST_F(ProgramReplayTest, AGameThatWentAnotherWayStopsAtTheRecordingsEnd) {
    std::ofstream script(File("drops.txt"));
    for (int i = 0; i < 60; ++i) script << 0.5 + i * 1.1 << " drop " << (i % 3) * 0.3 - 0.3 << "\n";
    script.close();
    ASSERT_EQ(
        Run({"--headless", "--scene", "Levels", "--seed", "5", "--data-dir", File("d1"), "--script",
             File("drops.txt"), "--seconds", "120", "--trace", File("played.jsonl")}),
        0);
    std::ifstream in(File("d1/replays/last.json"));
    json recording = json::parse(in);
    ASSERT_EQ(recording["outcome"], "win");
    // Only the first drops are left: the level cannot be won by the recording's last frame,
    // and with nothing more to drop it would never end.
    json& events = recording["events"];
    ASSERT_GT(events.size(), 3u);
    events.erase(events.begin() + 3, events.end());
    std::ofstream(File("cut_short.json")) << recording.dump();

    ASSERT_EQ(Run({"--headless", "--data-dir", File("d2"), "--replay", File("cut_short.json"),
                   "--trace", File("watched.jsonl")}),
              0);
    const std::vector<json> watched = Trace("watched.jsonl", "replay");
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[1]["state"], "finished");
    EXPECT_EQ(watched[1]["outcome"], "unfinished");
    EXPECT_EQ(watched[1]["matches"], false);
    EXPECT_EQ(watched[1]["frames"], recording["frames"].get<int>() + 1);
}

TEST_F(ProgramReplayTest, ARecordingThatCannotBePlayedIsRefusedWithOneLine) {
    GameRecording good;
    good.build = "0";
    good.platform = "desktop";
    good.outcome = "left";
    const std::string text = good.ToText();
    std::ofstream(File("cut.json")) << text.substr(0, text.size() - 10);
    json other = json::parse(text);
    other["version"] = 9;
    std::ofstream(File("v9.json")) << other.dump();
    fs::create_directory(File("folder.json"));
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c : {Case{"cut.json", "not complete JSON"}, Case{"v9.json", "version 9"},
                          Case{"folder.json", "folder"}, Case{"missing.json", ""}}) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run({"--headless", "--data-dir", File("d"), "--replay", File(c.file), "--trace",
                       File("trace.jsonl")}),
                  2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the recording " + File(c.file) + " is refused: "), std::string::npos)
            << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        const std::vector<json> refused = Trace("trace.jsonl", "replay");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0]["state"], "refused");
        EXPECT_TRUE(Trace("trace.jsonl", "drop").empty()) << "nothing of it played";
    }
}
}  // namespace
