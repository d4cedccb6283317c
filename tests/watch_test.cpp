// Watching a game again: "Watch" on the result panel and in the menu plays the game back to
// the same merges, score and outcome; the playback bar pauses, changes the speed, skips to
// the end and leaves; and while a recording plays, the player's power-ups do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/playback_bar.h"
#include "merge/emitter_controller.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/power_up_controller.h"
#include "scenes/all_scenes.h"
#include "scenes/scene_kit.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class WatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllScenes();
        dir_ = FreshTempFolder("sugarfall_watch");
        ASSERT_FALSE(dir_.empty());
        HeadlessHost::Options o;
        o.dataDir = (dir_ / "data").string();
        o.seed = 5;
        host_ = std::make_unique<HeadlessHost>(o);
        ASSERT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
    }
    void TearDown() override {
        host_.reset();
        Trace::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    HeadlessHost& host() { return *host_; }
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
    // Level 1, played with drops until it is won.
    void PlayLevelOne() {
        GameController::TargetName.clear();
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        host().LoadScene("Levels");
        for (int i = 0; i < 120 && !GameController::IsGameOver(); ++i) {
            const float x = (i % 3) * 0.3f - 0.3f;
            host().PressWorld(ScriptPlayer::DropPoint(x));
            host().Frame();
            host().Release();
            host().Frames(66);
        }
        ASSERT_TRUE(GameController::IsGameOver());
        host().Seconds(2);  // the result panel slides in
    }
    std::vector<json> TraceOf(const std::string& event) {
        Trace::Close();
        std::vector<json> out;
        std::ifstream in(dir_ / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            json e = json::parse(line);
            if (e["event"] == event) out.push_back(e);
        }
        EXPECT_TRUE(Trace::Open((dir_ / "trace.jsonl").string()));
        return out;
    }
    PlaybackBar* Bar() { return FindObjectOfType<PlaybackBar>(); }
    void PlayToTheEnd() {
        for (int n = 0; n < 60 * 600 && GameRecorder::PlaybackRunning(); ++n) host().Frame();
        ASSERT_FALSE(GameRecorder::PlaybackRunning());
        host().Frames(2);
    }

    fs::path dir_;
    std::unique_ptr<HeadlessHost> host_;
};

TEST_F(WatchTest, WatchOnTheResultPanelPlaysTheGameBackToTheSameEnd) {
    PlayLevelOne();
    const int score = GameController::Instance->score;
    Tap(Find("LevelsGameWinPanel/Card/WatchButton"));
    host().Frames(2);
    ASSERT_TRUE(GameRecorder::Replaying());
    // The bar takes the power-ups' place.
    ASSERT_NE(Find("SafeArea/PlaybackBar"), nullptr);
    EXPECT_TRUE(Find("SafeArea/PlaybackBar")->activeInHierarchy());
    EXPECT_FALSE(Find("SafeArea/BottomBar")->activeInHierarchy());
    PlayToTheEnd();
    const std::vector<json> replays = TraceOf("replay");
    ASSERT_GE(replays.size(), 2u);
    EXPECT_EQ(replays[replays.size() - 2]["state"], "started");
    EXPECT_EQ(replays.back()["state"], "finished");
    EXPECT_EQ(replays.back()["matches"], true);
    EXPECT_EQ(replays.back()["score"], score);
    EXPECT_EQ(replays.back()["outcome"], "win");
    // The same panel at the end, and Watch there plays the same recording again.
    host().Seconds(2);
    EXPECT_TRUE(Find("LevelsGameWinPanel")->activeInHierarchy());
    Tap(Find("LevelsGameWinPanel/Card/WatchButton"));
    EXPECT_TRUE(GameRecorder::PlaybackRunning());
}

TEST_F(WatchTest, ThePlaybackBarPausesChangesTheSpeedSkipsAndLeaves) {
    PlayLevelOne();
    Tap(Find("LevelsGameWinPanel/Card/WatchButton"));
    host().Frames(30);
    const GameRecorder* recorder = GameRecorder::Instance.get();
    PlaybackBar* bar = Bar();
    ASSERT_NE(bar, nullptr);

    // Paused, the playback stands still until it goes on.
    Tap(Find("SafeArea/PlaybackBar/Controls/PauseButton"));
    const long held = recorder->FrameNumber();
    host().Frames(60);
    EXPECT_EQ(recorder->FrameNumber(), held);
    Tap(Find("SafeArea/PlaybackBar/Controls/PauseButton"));
    host().Frames(10);
    EXPECT_GT(recorder->FrameNumber(), held);

    // 1x → 2x → 4x → 1x: the frames stepped before each picture.
    const int speeds[] = {2, 4, 1, 2};
    for (int speed : speeds) {
        Tap(Find("SafeArea/PlaybackBar/Controls/SpeedButton"));
        EXPECT_EQ(bar->Speed(), speed);
        EXPECT_EQ(Engine::Get().framesPerDraw, speed);
        EXPECT_EQ(bar->speedLabel->text, std::to_string(speed) + "x");
    }

    // Leaving in the middle: the menu, at its own pace.
    Tap(Find("SafeArea/PlaybackBar/LeaveButton"));
    host().Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Engine::Get().framesPerDraw, 1);
    EXPECT_FALSE(GameRecorder::Replaying());

    // Skip: as fast as the host can go, with only the way out left; the end comes at the
    // game's own pace again, and as recorded.
    Tap(Find("SafeArea/Modes/WatchButton"));
    host().Frames(30);
    bar = Bar();
    ASSERT_NE(bar, nullptr);
    Tap(Find("SafeArea/PlaybackBar/Controls/SkipButton"));
    EXPECT_TRUE(bar->Skipping());
    EXPECT_EQ(Engine::Get().framesPerDraw, PlaybackBar::kSkipFramesPerDraw);
    EXPECT_FALSE(Find("SafeArea/PlaybackBar/Controls")->activeInHierarchy());
    PlayToTheEnd();
    EXPECT_EQ(Engine::Get().framesPerDraw, 1);
    EXPECT_EQ(TraceOf("replay").back()["matches"], true);
}

TEST_F(WatchTest, TheMenusWatchPlaysTheLastGameOnceThereIsOne) {
    host().LoadScene("MainMenu");
    host().Frame();
    auto* watch = Find("SafeArea/Modes/WatchButton")->GetComponent<Button>();
    EXPECT_FALSE(watch->interactable) << "nothing played yet";
    PlayLevelOne();
    host().LoadScene("MainMenu");
    host().Frame();
    watch = Find("SafeArea/Modes/WatchButton")->GetComponent<Button>();
    EXPECT_TRUE(watch->interactable);
    Tap(watch->gameObject());
    host().Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Levels");
    EXPECT_TRUE(GameRecorder::PlaybackRunning());
    PlayToTheEnd();
    const std::vector<json> replays = TraceOf("replay");
    EXPECT_EQ(replays.back()["matches"], true);
    // The trace names what was watched.
    const auto started = std::find_if(replays.begin(), replays.end(),
                                      [](const json& e) { return e["state"] == "started"; });
    ASSERT_NE(started, replays.end());
    EXPECT_EQ((*started)["file"], "last.json");
}

TEST_F(WatchTest, WhileARecordingPlaysThePowerUpsSpendNothing) {
    PlayLevelOne();
    const int before = SavedPrefs::PowerUpCount(3);
    Tap(Find("LevelsGameWinPanel/Card/WatchButton"));
    host().Frames(10);
    FindObjectOfType<PowerUpController>()->UsePowerUp3();
    host().Frames(2);
    EXPECT_EQ(SavedPrefs::PowerUpCount(3), before);
    EXPECT_TRUE(TraceOf("clear").empty());
}

}  // namespace
