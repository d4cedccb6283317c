// Scenario tests of the game rules on the real play scenes: scoring and the saved best, the
// stage win and its unlock, the time challenge's countdown and win animation, one outcome
// per game, pause and focus loss, and the result panels' navigation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/main_menu_controller.h"
#include "frontend/ui_controller.h"
#include "merge/candies_pack_controller.h"
#include "merge/factor_controller.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/application.h"
#include "platform/scene/scene.h"
#include "platform/sound/audio.h"
#include "platform/sound/haptics.h"
#include "platform/ui/image.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"
#include "scenes/scene_kit.h"

namespace {

// A scene with the free style's layout under a name that is none of the modes.
constexpr const char* kNoModeScene = "GameControllerNoModeScene";

// The scenes are registered once for the suite, and each test or table row builds its own
// HeadlessHost. Level, required score, target and chosen pack are static and outlive a host, so
// rows that depend on them set them again before loading a scene.
class GameControllerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        RegisterMainMenuScene();
        RegisterPlayScenes();
        // The controller goes by the scene's name and not by its layout: this scene is built like
        // the free game, yet it loads no best and scores nothing.
        SceneManager::RegisterScene(kNoModeScene,
                                    [](Scene& s) { BuildPlayScene(s, GameMode::FreeStyle); });
    }
    // Every test starts on the first level (the run-wide values are reset before each).
    void SetUp() override {
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
    }
};

// Builds the scene and runs its first frame, in which the mode is set up.
GameController& Play(HeadlessHost& host, const std::string& scene) {
    // The reference returned belongs to the scene just loaded. After a restart or a change of
    // scene, callers must fetch GameController::Instance again instead of keeping it.
    host.LoadScene(scene);
    host.Frame();
    GameController* game = GameController::Instance.get();
    EXPECT_NE(game, nullptr);
    return *game;
}

UIController& Ui(GameController& game) {
    return *game.uiController;
}

// Looks at the object's own active flag and not at its parents; a null reference counts as not
// shown.
bool Shown(const Ref<GameObject>& o) {
    return o && o->activeSelf();
}

// Counts the pulses recorded so far. Tests compare the total after several actions, so an extra
// pulse from a second outcome shows up too.
int MediumPulses() {
    int n = 0;
    for (HapticPulse p : Haptics::Recorded()) n += p == HapticPulse::Medium;
    return n;
}

// Filtering by source leaves out other sounds, so pausing and resuming are judged on the
// background music alone.
int MusicEvents(AudioEvent::Kind kind, const GameController& game) {
    int n = 0;
    for (const AudioEvent& e : Audio::Recorded())
        n += e.kind == kind && e.source == game.backgroundMusic.get();
    return n;
}

// Gives the radius at which a candy of this value rests on the floor, so that tests can place it
// at floor + radius without overlap.
float CandyRadius(int value) {
    return PlayLayout::kCandyDiameter * 0.5f * FactorController::GetScaleFactor(value);
}

// Two equal candies, one falling onto the other at x; runs frames until they have merged
// (the board holds one candy fewer), so the caller looks at the frame of the merge.
void MergePair(HeadlessHost& host, GameController& game, int value, float x) {
    // The lower candy rests on the floor with its centre at r. The upper one starts at 3.2r, a
    // centre distance of 2.2r where 2r would touch, so it falls only about 0.2r. The sideways
    // shift of 0.05r is small enough for it to land on the lower one.
    const float r = CandyRadius(value);
    PlaceCandy(value, {x, PlayLayout::kFloorY + r});
    PlaceCandy(value, {x + 0.05f * r, PlayLayout::kFloorY + 3.2f * r});
    const int before = game.AllActiveContainer->childCount();
    // Stops at the first frame with a changed count, so nothing later has time to happen. The
    // limit of 180 frames is 3 s at 60 frames a second.
    for (int frame = 0; frame < 180 && game.AllActiveContainer->childCount() == before; ++frame)
        host.Frame();
    // A fatal assertion leaves only this helper; the calling test goes on and reports its own
    // failures as well.
    ASSERT_EQ(game.AllActiveContainer->childCount(), before - 1)
        << "the two " << value << "s did not merge";
}

// ---------------------------------------------------------------------------------------

TEST_F(GameControllerTest, CreationSavesTheMenusPackChoiceAndAimsAtSixtyFrames) {
    struct Case {
        int candiesIndex;
        int stored;  // -1: nothing stored
        bool expectKey;
        int expectSaved;
    };
    // An index of -1 means that the menu made no choice. A stored pack then stays as it is, and
    // with nothing stored no key is written. A real choice replaces the stored pack: index 2 over
    // a stored 3 saves 2.
    for (const Case& c : {Case{-1, 3, true, 3}, Case{2, 3, true, 2}, Case{-1, -1, false, 0},
                          Case{1, -1, true, 1}}) {
        SCOPED_TRACE("candiesIndex " + std::to_string(c.candiesIndex) + ", stored " +
                     std::to_string(c.stored));
        HeadlessHost host;
        MainMenuController::candiesIndex = c.candiesIndex;
        if (c.stored != -1) host.prefs().SetInt(PrefKey::SelectedCandies, c.stored);
        // Reset in each row, or the 60 left by the row before would satisfy the check below even
        // if this controller set nothing.
        Time::targetFrameRate = -1;
        Play(host, "FreeMode");
        EXPECT_EQ(host.prefs().HasKey(PrefKey::SelectedCandies), c.expectKey);
        if (c.expectKey) {
            EXPECT_EQ(host.prefs().GetInt(PrefKey::SelectedCandies), c.expectSaved);
        }
        EXPECT_EQ(Time::targetFrameRate, 60);
    }
}

TEST_F(GameControllerTest, FreeGameSavesTheBestAtTheMergeThatPassesItNotOneThatEqualsIt) {
    HeadlessHost host;
    // The saved best of 8 is picked so that merges worth 4 each fall below it, equal it and pass
    // it: 4, 8, 12.
    host.prefs().SetInt(PrefKey::HighScore, 8);
    GameController& game = Play(host, "FreeMode");
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(Ui(game).scoreText[0]->text, "0");
    EXPECT_EQ(Ui(game).highScoreText[0]->text, "8");
    // With the saved key gone, any write of the best, even of an equal value, shows.
    host.prefs().DeleteKey(PrefKey::HighScore);

    struct Step {
        float x;
        int score;
        int saved;  // -1: nothing written yet
    };
    // Two 2s make a 4 and score 4. The merges are 2.2 apart in x so that the 4s they leave do not
    // meet, which would score on its own and spoil the totals.
    for (const Step& s : {Step{-2.2f, 4, -1}, Step{0, 8, -1}, Step{2.2f, 12, 12}}) {
        SCOPED_TRACE("merge at x " + std::to_string(s.x));
        MergePair(host, game, 2, s.x);
        EXPECT_EQ(game.score, s.score);
        EXPECT_EQ(Ui(game).scoreText[0]->text, std::to_string(s.score));
        EXPECT_EQ(Ui(game).highScoreText[0]->text, std::to_string(std::max(8, s.score)));
        // The text on screen already shows the larger of the old best and the score, while the
        // preference stays unwritten until 8 is passed.
        if (s.saved == -1) {
            EXPECT_FALSE(host.prefs().HasKey(PrefKey::HighScore));
        } else {
            EXPECT_EQ(host.prefs().GetInt(PrefKey::HighScore, -1), s.saved);
        }
    }
}

TEST_F(GameControllerTest, TheStageIsWonByTheMergeThatReachesTheRequiredScore) {
    struct Case {
        int before;
        int after;
        bool wins;
    };
    // Level 1 needs 580 and a merge of two 2s adds 4, so 575 ends one point short at 579 and 576
    // lands exactly on the goal.
    for (const Case& c : {Case{575, 579, false}, Case{576, 580, true}}) {
        SCOPED_TRACE("score before the merge " + std::to_string(c.before));
        HeadlessHost host;
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        host.prefs().SetInt(PrefKey::MaxUnlockLevels, 1);
        GameController& game = Play(host, "Levels");
        // Points are added directly to get near the goal quickly; only the last step is a real
        // merge, so the win is seen to come from the merge itself.
        game.AddScore(c.before);
        ASSERT_FALSE(Shown(Ui(game).levelsGameWinPanel));
        MergePair(host, game, 2, 0);
        EXPECT_EQ(game.score, c.after);
        EXPECT_EQ(Shown(Ui(game).levelsGameWinPanel), c.wins);
        // Despite its name, this flag is also set by a win. It marks a game that has ended,
        // whichever way it went.
        EXPECT_EQ(game.isGameFailed, c.wins);
        EXPECT_EQ(Audio::CountOneShots("game_complete"), c.wins ? 1 : 0);
        EXPECT_EQ(MediumPulses(), c.wins ? 1 : 0);
        EXPECT_EQ(host.prefs().GetInt(PrefKey::MaxUnlockLevels), c.wins ? 2 : 1);
    }
}

TEST_F(GameControllerTest, AStageWinUnlocksOneMoreLevelOnlyWhenTheNextIsStillLocked) {
    struct Case {
        int level;
        int stored;  // -1: nothing stored (reads 1)
        int saved;
    };
    // The stored number rises by one when the level won is at or above it, and otherwise stays.
    // Winning level 3 with 3 stored gives 4, with 4 stored leaves 4, and with 1 stored gives 2,
    // not 4, as one win opens a single level.
    for (const Case& c : {Case{1, -1, 2}, Case{1, 1, 2}, Case{1, 2, 2}, Case{1, 5, 5},
                          Case{3, 1, 2}, Case{3, 3, 4}, Case{3, 4, 4}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", stored " + std::to_string(c.stored));
        HeadlessHost host;
        GameController::LevelNumber = c.level;
        GameController::RequiredScore = GameController::RequiredScoreFor(c.level);
        if (c.stored != -1) host.prefs().SetInt(PrefKey::MaxUnlockLevels, c.stored);
        GameController& game = Play(host, "Levels");
        // Adding the whole required score at once wins the stage within this call, so no frame has
        // to run before the panel is checked.
        game.AddScore(GameController::RequiredScore);
        ASSERT_TRUE(Shown(Ui(game).levelsGameWinPanel));
        EXPECT_EQ(MainMenuController::MaxUnlockLevels(), c.saved);
    }
}

TEST_F(GameControllerTest, StageSetUpShowsTheGoalAndTheLevelsObstacle) {
    struct Case {
        int level;
        const char* goal;
        int obstacle;  // the six obstacles take turns
    };
    // The goal is 580 plus 80 for each level after the first: level 13 gives 580 + 12 * 80 = 1540.
    // The obstacle is the level modulo 6, so level 6 shows obstacle 0 and level 13 shows obstacle
    // 1 again.
    for (const Case& c :
         {Case{1, "<color=#FF1>580</color>", 1}, Case{5, "<color=#FF1>900</color>", 5},
          Case{6, "<color=#FF1>980</color>", 0}, Case{13, "<color=#FF1>1540</color>", 1}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        HeadlessHost host;
        host.prefs().SetInt(PrefKey::HighScore, 70);
        GameController::LevelNumber = c.level;
        GameController::RequiredScore = GameController::RequiredScoreFor(c.level);
        GameController& game = Play(host, "Levels");
        EXPECT_EQ(game.LevelText->text, c.goal);
        EXPECT_EQ(game.score, 0);
        // The best saved by the free game is shown in a stage too, while the stage's own score
        // starts from 0.
        EXPECT_EQ(Ui(game).highScoreText[0]->text, "70");
        GameObject* obstacles = game.ObstacleContainer.get();
        // The count must be six for the modulo rule to hold, and the loop then checks that the
        // five other obstacles are hidden as well.
        ASSERT_EQ(obstacles->childCount(), 6);
        for (int k = 0; k < obstacles->childCount(); ++k)
            EXPECT_EQ(obstacles->GetChild(k)->activeSelf(), k == c.obstacle) << "obstacle " << k;
    }
}

TEST_F(GameControllerTest, AStageOpenedWithNoLevelChosenPlaysLevelOne) {
    HeadlessHost host;
    // Zero stands for no level chosen, as when the scene is opened without going through the menu.
    GameController::LevelNumber = 0;
    GameController::RequiredScore = 0;
    GameController& game = Play(host, "Levels");
    EXPECT_EQ(game.LevelText->text, "<color=#FF1>580</color>");
    EXPECT_TRUE(game.ObstacleContainer->GetChild(1)->activeSelf());
    // With the required score left at 0, the first 4 points would win the stage; that the game
    // goes on shows the goal was really set to 580, not just its text.
    game.AddScore(4);
    EXPECT_FALSE(game.isGameFailed);
}

TEST_F(GameControllerTest, PlayNextLevelFromLevelOneLoadsLevelTwo) {
    HeadlessHost host;
    GameController::LevelNumber = 1;
    GameController::RequiredScore = GameController::RequiredScoreFor(1);
    GameController& first = Play(host, "Levels");
    first.AddScore(580);
    ASSERT_TRUE(Shown(Ui(first).levelsGameWinPanel));
    // The level and its goal change inside this call, before the scene reloads, because the new
    // scene reads these static values when it sets itself up.
    first.OnPlayNextLevel();
    EXPECT_EQ(GameController::LevelNumber, 2);
    EXPECT_EQ(GameController::RequiredScore, 660);
    host.Frame();  // the reload happens at the end of this frame
    // The second frame is the new scene's first, in which its mode is set up; the checks below
    // would come too early without it.
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Levels");
    // Fetched anew because the reload replaced the controller that "first" refers to.
    GameController& next = *GameController::Instance;
    EXPECT_FALSE(next.isGameFailed);
    EXPECT_EQ(next.score, 0);
    EXPECT_EQ(next.LevelText->text, "<color=#FF1>660</color>");
    EXPECT_TRUE(next.ObstacleContainer->GetChild(2)->activeSelf());
    EXPECT_FALSE(next.ObstacleContainer->GetChild(1)->activeSelf());
    // 659 is one short of level 2's goal of 660. It is well past level 1's 580, so a goal that had
    // not moved on would win here.
    next.AddScore(659);
    EXPECT_FALSE(Shown(Ui(next).levelsGameWinPanel));
    next.AddScore(1);
    EXPECT_TRUE(Shown(Ui(next).levelsGameWinPanel));
}

TEST_F(GameControllerTest, ClockTextIsMinutesAndSecondsWithLeadingZeros) {
    struct Case {
        int seconds;
        const char* text;
    };
    // The values sit on both sides of each carry: 59 to 60 seconds and 599 to 600, where the
    // minutes reach two digits.
    for (const Case& c :
         {Case{0, "00:00"}, Case{9, "00:09"}, Case{59, "00:59"}, Case{60, "01:00"},
          Case{99, "01:39"}, Case{599, "09:59"}, Case{600, "10:00"}, Case{3599, "59:59"}})
        EXPECT_EQ(GameController::ClockText(c.seconds), c.text) << c.seconds << " s";
}

TEST_F(GameControllerTest, TimeChallengeSetUpShowsTheTargetAndStartsItsCountdown) {
    struct Case {
        const char* target;
        int shown;  // -1: no child carries that name
        const char* clock;
    };
    const auto planets =
        Kit::CandyPack("planets", {PlayLayout::kCandyDiameter, PlayLayout::kCandyDiameter});
    // The target's position k sets the countdown to 100 * (k + 1) seconds, and the clock reads one
    // less from the first frame: 99 s is 01:39, 199 s is 03:19 and 299 s is 04:59.
    for (const Case& c : {Case{"64", 0, "01:39"}, Case{"128", 1, "03:19"}, Case{"256", 2, "04:59"},
                          Case{"1024", -1, "00:00"}}) {
        SCOPED_TRACE(std::string("target ") + c.target);
        HeadlessHost host;
        GameController::TargetName = c.target;
        // Pack 2 is the planets pack, so the target pictures must come from the pack the player
        // chose. Targets 0 to 2 use its entries 5 to 7.
        MainMenuController::candiesIndex = 2;
        GameController& game = Play(host, "TimeBased");
        GameObject* targets = game.TargetContainer.get();
        ASSERT_EQ(targets->childCount(), 3);
        for (int k = 0; k < targets->childCount(); ++k) {
            EXPECT_EQ(targets->GetChild(k)->activeSelf(), k == c.shown) << "target " << k;
            EXPECT_EQ(targets->GetChild(k)->GetComponent<Image>()->sprite,
                      planets[static_cast<size_t>(k + 5)])
                << "target " << k;
        }
        EXPECT_EQ(game.text->text, c.clock);
        // A given target is left as it is, even one that names no child; it is not swapped for a
        // valid one.
        EXPECT_EQ(GameController::TargetName, c.target);
        // A target that names no child leaves a countdown of zero: the challenge fails at once.
        const bool failsAtOnce = c.shown == -1;
        EXPECT_EQ(Shown(Ui(game).timeBasedGameFailPanel), failsAtOnce);
        EXPECT_EQ(game.isGameFailed, failsAtOnce);
        EXPECT_EQ(Audio::CountOneShots("game_complete"), failsAtOnce ? 1 : 0);
    }
}

TEST_F(GameControllerTest, TimeChallengeWithNoTargetPicksOneAndKeepsItsName) {
    HeadlessHost host;
    GameController& game = Play(host, "TimeBased");
    // The pick is stored in the static name, which is what lets a replay of the same challenge
    // find it after a reload.
    ASSERT_FALSE(GameController::TargetName.empty());
    GameObject* targets = game.TargetContainer.get();
    // Which target is picked is random, so the test finds the visible one and checks that the name
    // and the clock agree with it. Counting also catches two targets shown at once.
    int shown = -1, count = 0;
    for (int k = 0; k < targets->childCount(); ++k) {
        if (targets->GetChild(k)->activeSelf()) {
            shown = k;
            ++count;
        }
    }
    ASSERT_EQ(count, 1);
    EXPECT_EQ(targets->GetChild(shown)->name, GameController::TargetName);
    // For example, with child 1 shown the clock starts at 100 + 99 = 199 s, which reads "03:19".
    EXPECT_EQ(game.text->text, GameController::ClockText(100 * shown + 99));
}

TEST_F(GameControllerTest, CountdownOfAHundredFailsAtExactlyAHundredGameSeconds) {
    HeadlessHost host;
    GameController::TargetName = "64";
    GameController& game = Play(host, "TimeBased");
    EXPECT_EQ(game.text->text, "01:39");
    // Play has already run the frame that starts the countdown, so 5999 more make 99.98 s. The
    // clock has read 00:00 since second 99, but the game fails only when the full 100 s are over.
    host.Frames(100 * 60 - 1);  // 99.98 s since the countdown started
    EXPECT_EQ(game.text->text, "00:00");
    EXPECT_FALSE(Shown(Ui(game).timeBasedGameFailPanel));
    EXPECT_FALSE(game.isGameFailed);
    host.Frame();
    EXPECT_TRUE(Shown(Ui(game).timeBasedGameFailPanel));
    EXPECT_TRUE(game.isGameFailed);
    EXPECT_EQ(Audio::CountOneShots("game_complete"), 1);
}

TEST_F(GameControllerTest, PausedCountdownStandsStill) {
    HeadlessHost host;
    GameController::TargetName = "64";
    GameController& game = Play(host, "TimeBased");
    // Ten seconds take the clock from 99 to 89, which reads 01:29.
    host.Frames(10 * 60);
    EXPECT_EQ(game.text->text, "01:29");
    game.PauseGame();
    const double pausedAt = Time::time;
    // 200 s of frames is twice the whole countdown, so a clock still running during the pause
    // would have failed the game by now. Frames go on while paused, but Time::time does not move.
    host.Frames(200 * 60);
    EXPECT_EQ(game.text->text, "01:29");
    EXPECT_EQ(Time::time, pausedAt);
    EXPECT_FALSE(Shown(Ui(game).timeBasedGameFailPanel));
    game.ResumeGame();
    // One more second of play takes one second off, so the paused time is not made up for after
    // resuming.
    host.Frames(60);
    EXPECT_EQ(game.text->text, "01:28");
}

TEST_F(GameControllerTest, TimeWinShowsItsPanelAfterEveryOtherCandyHasPopped) {
    struct Case {
        std::vector<int> others;
        int frames;  // 0.2 s per other candy, then 1 s
    };
    // With no other candies the panel waits 60 frames. With five it waits 5 * 12 more, 120 in all,
    // at 60 frames a second.
    for (const Case& c : {Case{{}, 60}, Case{{2, 4, 8, 16, 32}, 5 * 12 + 60}}) {
        SCOPED_TRACE(std::to_string(c.others.size()) + " other candies");
        HeadlessHost host;
        host.prefs().SetString(PrefKey::Vibration, "true");
        GameController::TargetName = "64";
        GameController& game = Play(host, "TimeBased");
        GameObject* target = PlaceCandy(64, {-1.5f, PlayLayout::kFloorY + CandyRadius(64)});
        // The values all differ, so no two of these can merge and change the number of pops. They
        // stand three to a row, 1.0 apart, with the next row 1.7 higher, away from the target on
        // the left.
        for (size_t i = 0; i < c.others.size(); ++i) {
            const int value = c.others[i];
            PlaceCandy(value, {0.3f + 1.0f * (i % 3),
                               PlayLayout::kFloorY + CandyRadius(value) + 0.1f + 1.7f * (i / 3)});
        }
        host.Seconds(0.5);
        ASSERT_FALSE(game.isGameFailed);

        // In a time challenge, scoring the target's own value is what wins; no merge is needed.
        // The game counts as ended at once, while the panel waits for the animation.
        game.AddScore(64);
        EXPECT_TRUE(game.isGameFailed);
        // Stopping one frame short and then running one more pins the panel, and the sound that
        // comes with it, to an exact frame.
        host.Frames(c.frames - 1);
        EXPECT_FALSE(Shown(Ui(game).timeBasedGameWinPanel));
        EXPECT_EQ(Audio::CountOneShots("game_complete"), 0);
        host.Frame();
        EXPECT_TRUE(Shown(Ui(game).timeBasedGameWinPanel));
        EXPECT_EQ(Audio::CountOneShots("game_complete"), 1);
        EXPECT_EQ(MediumPulses(), 1);
        // One pop sound for each other candy and none for the target.
        EXPECT_EQ(Audio::CountOneShots("merge_5"), static_cast<int>(c.others.size()));
        for (int i = 0; i < game.AllActiveContainer->childCount(); ++i) {
            GameObject* candy = game.AllActiveContainer->GetChild(i);
            if (candy == target) continue;
            // Popped candies may stay on the board, shrunk to nothing, so the check is on their
            // scale and not on how many are left.
            EXPECT_FLOAT_EQ(candy->transform.localScale.x, 0) << "candy " << candy->name;
        }
        EXPECT_GT(target->transform.localScale.x, 0);
    }
}

TEST_F(GameControllerTest, TimeWinByARealMergePopsEveryOtherCandy) {
    HeadlessHost host;
    GameController::TargetName = "64";
    GameController& game = Play(host, "TimeBased");
    // The lower 32 comes first on the board, so the candy absorbed by the merge sits ahead
    // of the others.
    const float r = CandyRadius(32);
    PlaceCandy(32, {-1.6f, PlayLayout::kFloorY + r});
    PlaceCandy(2, {0.2f, PlayLayout::kFloorY + 0.4f});
    PlaceCandy(4, {1.0f, PlayLayout::kFloorY + 0.5f});
    PlaceCandy(8, {2.0f, PlayLayout::kFloorY + 0.6f});
    PlaceCandy(16, {1.0f, PlayLayout::kFloorY + 2.0f});
    PlaceCandy(32, {-1.55f, PlayLayout::kFloorY + 3.2f * r});
    // Four pops of 0.2 s and the final second take 1.8 s, which leaves 1.2 s for the upper 32 to
    // fall and merge.
    host.Seconds(3);
    ASSERT_TRUE(game.isGameFailed);
    EXPECT_TRUE(Shown(Ui(game).timeBasedGameWinPanel));
    int targets = 0;
    for (int i = 0; i < game.AllActiveContainer->childCount(); ++i) {
        GameObject* candy = game.AllActiveContainer->GetChild(i);
        // The target was made by the merge, so there is no pointer to compare with; it is known by
        // its name, which is its value. Anything else still on the board must have shrunk to
        // nothing.
        if (candy->name == "64") {
            ++targets;
            continue;
        }
        EXPECT_FLOAT_EQ(candy->transform.localScale.x, 0) << "candy " << candy->name;
    }
    EXPECT_EQ(targets, 1);
}

// Makes the target "64" on a board of nothing else and waits out the win animation.
void WinTimeChallenge(HeadlessHost& host, GameController& game) {
    PlaceCandy(64, {0, PlayLayout::kFloorY + CandyRadius(64)});
    game.AddScore(64);
    // With nothing to pop, the panel comes after 1 s; the extra half second makes sure it is up
    // before the caller goes on.
    host.Seconds(1.5);
}

// Each row ends a game one way, then tries to end it again; only the first outcome counts.
TEST_F(GameControllerTest, OnceAGameHasEndedNoOtherOutcomeRuns) {
    struct Case {
        const char* what;
        const char* scene;
        const char* target;
        void (*end)(HeadlessHost&, GameController&);
        void (*later)(HeadlessHost&, GameController&);
        // Pointers to members let the table name a panel before any scene exists; each is applied
        // to the row's own UIController later.
        Ref<GameObject> UIController::*shown;
        Ref<GameObject> UIController::*neverShown;  // null: the same panel again
        int unlocked;
    };
    // Each second step would change the outcome of a game still running. After the time fail,
    // merging two 512s makes the very target, 1024; after the stage fail, 576 + 4 would reach the
    // goal of 580. The unlocked level is 2 after a stage win and stays at 1 otherwise.
    const Case cases[] = {
        {"countdown after a time win", "TimeBased", "64", WinTimeChallenge,
         [](HeadlessHost& host, GameController& game) {
             const std::string clock = game.text->text;
             // 101 s is longer than the whole 100 s countdown of target "64", so a countdown that
             // survived the win would have failed the game by then.
             host.Seconds(101);
             EXPECT_EQ(game.text->text, clock) << "the countdown went on after the win";
         },
         &UIController::timeBasedGameWinPanel, &UIController::timeBasedGameFailPanel, 1},
        {"overflow after a time win", "TimeBased", "64", WinTimeChallenge,
         [](HeadlessHost&, GameController& game) { game.BoxIsFilled(); },
         &UIController::timeBasedGameWinPanel, &UIController::timeBasedGameFailPanel, 1},
        {"merge after a time fail", "TimeBased", "1024", [](HeadlessHost&, GameController&) {},
         [](HeadlessHost& host, GameController& game) {
             MergePair(host, game, 512, 0);
             // Long enough for a win animation to finish and show its panel, had the merge wrongly
             // started one.
             host.Seconds(2.5);
         },
         &UIController::timeBasedGameFailPanel, &UIController::timeBasedGameWinPanel, 1},
        {"merge after a stage fail", "Levels", "",
         [](HeadlessHost&, GameController& game) {
             game.AddScore(576);
             game.BoxIsFilled();
         },
         [](HeadlessHost& host, GameController& game) {
             MergePair(host, game, 2, 0);
             // The candies still merge after the end, which MergePair itself asserts, but they no
             // longer score.
             EXPECT_EQ(game.score, 576) << "a merge after the end scored";
         },
         &UIController::levelsGameFailPanel, &UIController::levelsGameWinPanel, 1},
        {"second stage win", "Levels", "",
         [](HeadlessHost&, GameController& game) { game.AddScore(580); },
         [](HeadlessHost&, GameController& game) { game.AddScore(20); },
         &UIController::levelsGameWinPanel, nullptr, 2},
        {"overflow after a stage win", "Levels", "",
         [](HeadlessHost&, GameController& game) { game.AddScore(600); },
         [](HeadlessHost&, GameController& game) { game.BoxIsFilled(); },
         &UIController::levelsGameWinPanel, &UIController::levelsGameFailPanel, 2},
        {"overflow after a free fail", "FreeMode", "",
         [](HeadlessHost&, GameController& game) { game.BoxIsFilled(); },
         [](HeadlessHost&, GameController& game) { game.FailByOverflow(); },
         &UIController::gameFailPanel, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        host.prefs().SetString(PrefKey::Vibration, "true");
        host.prefs().SetInt(PrefKey::MaxUnlockLevels, 1);
        GameController::TargetName = c.target;
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        GameController& game = Play(host, c.scene);
        c.end(host, game);
        // Both checks are fatal because the second step means nothing unless the first outcome has
        // really happened.
        ASSERT_TRUE(game.isGameFailed);
        ASSERT_TRUE(Shown(Ui(game).*c.shown));
        c.later(host, game);
        EXPECT_TRUE(Shown(Ui(game).*c.shown));
        if (c.neverShown) {
            EXPECT_FALSE(Shown(Ui(game).*c.neverShown));
        }
        // The totals cover both steps, so a second outcome is caught even in the rows where it
        // would show the same panel again.
        EXPECT_EQ(Audio::CountOneShots("game_complete"), 1);
        EXPECT_EQ(MediumPulses(), 1);
        EXPECT_EQ(host.prefs().GetInt(PrefKey::MaxUnlockLevels), c.unlocked);
    }
}

TEST_F(GameControllerTest, AnOverflowRunsTheFailFlowOfTheScenesMode) {
    struct Case {
        const char* scene;
        Ref<GameObject> UIController::*panel;
    };
    // The scene of no mode falls back to the free game's panel, so an overflow ends the game there
    // too.
    for (const Case& c : {Case{"FreeMode", &UIController::gameFailPanel},
                          Case{"TimeBased", &UIController::timeBasedGameFailPanel},
                          Case{"Levels", &UIController::levelsGameFailPanel},
                          Case{kNoModeScene, &UIController::gameFailPanel}}) {
        SCOPED_TRACE(c.scene);
        HeadlessHost host;
        host.prefs().SetString(PrefKey::Vibration, "false");
        // Target 256 has the longest countdown, 300 s, so in the time challenge the fail seen here
        // comes from the overflow and not from the clock.
        GameController::TargetName = "256";
        GameController& game = Play(host, c.scene);
        // A candy held still above the line, as if resting on a pile that reaches it.
        GameObject* candy = PlaceCandy(8, {0, PlayLayout::kOverflowY + 0.8f});
        // A kinematic body is not moved by gravity, so the candy stays above the line for as long
        // as the test needs.
        candy->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
        // 0.9 s is just inside the one-second grace, and the further 0.3 s makes 1.2 s, just past
        // it.
        host.Seconds(0.9);
        ASSERT_FALSE(game.isGameFailed) << "an overflow counts only after its grace second";
        host.Seconds(0.3);
        EXPECT_TRUE(game.isGameFailed);
        EXPECT_TRUE(Shown(Ui(game).*c.panel));
        EXPECT_EQ(Audio::CountOneShots("game_complete"), 1);
        EXPECT_EQ(MediumPulses(), 0) << "vibration is off";
    }
}

TEST_F(GameControllerTest, ASceneOfNoModeSetsNothingUpAndScoresNothing) {
    HeadlessHost host;
    host.prefs().SetInt(PrefKey::HighScore, 50);
    GameController& game = Play(host, kNoModeScene);
    // The saved 50 is not even loaded, which shows that the mode's set-up was skipped.
    EXPECT_EQ(game.highScore, 0);
    EXPECT_EQ(Ui(game).highScoreText[0]->text, "0");
    // 100 would beat the saved best if it counted; the score stays at 0 and the preference is
    // untouched.
    game.AddScore(100);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(host.prefs().GetInt(PrefKey::HighScore), 50);
}

TEST_F(GameControllerTest, PauseAndResumeEachActOnlyOnce) {
    HeadlessHost host;
    GameController& game = Play(host, "FreeMode");
    game.ResumeGame();
    // The one play event is the music starting with the scene; resuming a game that is not paused
    // must not add a second.
    EXPECT_EQ(MusicEvents(AudioEvent::Kind::Play, game), 1)
        << "resuming a running game restarted the music";
    game.PauseGame();
    game.PauseGame();
    EXPECT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(Shown(game.pausePanel));
    // Two pauses leave one pause event, and below two resumes add a single play event, for a total
    // of 2.
    EXPECT_EQ(MusicEvents(AudioEvent::Kind::Pause, game), 1);
    game.ResumeGame();
    game.ResumeGame();
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(Shown(game.pausePanel));
    EXPECT_EQ(MusicEvents(AudioEvent::Kind::Play, game), 2);
}

TEST_F(GameControllerTest, LosingFocusPausesAGameThatHasNotEnded) {
    // A finished game must not get the pause panel over its result, and its time scale stays at 1.
    for (bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "ended game" : "running game");
        HeadlessHost host;
        GameController& game = Play(host, "FreeMode");
        if (ended) game.BoxIsFilled();
        Application::NotifyFocus(false);
        EXPECT_EQ(game.isPaused, !ended);
        EXPECT_EQ(Shown(game.pausePanel), !ended);
        EXPECT_EQ(Time::timeScale, ended ? 1 : 0);
        // Coming back does not resume by itself: the player presses Resume.
        Application::NotifyFocus(true);
        // Thirty frames give a delayed resume the chance to show itself, which checking right
        // after the focus returns would miss.
        host.Frames(30);
        EXPECT_EQ(game.isPaused, !ended);
        EXPECT_EQ(Time::timeScale, ended ? 1 : 0);
    }
}

TEST_F(GameControllerTest, TheScreenStaysAwakeOnlyWhileAGameRuns) {
    HeadlessHost host;
    std::vector<bool> asked;
    // The handler is static and writes to a local vector by reference, so it is cleared at the end
    // of the test. The vector is destroyed before the host, and a later call would write to a dead
    // object.
    Application::keepAwakeHandler = [&asked](bool on) { asked.push_back(on); };
    host.LoadScene("MainMenu");
    host.Frames(2);
    EXPECT_FALSE(Application::KeepAwake()) << "the menu keeps the screen on";
    GameController& game = Play(host, "FreeMode");
    EXPECT_TRUE(Application::KeepAwake());
    game.PauseGame();
    EXPECT_FALSE(Application::KeepAwake()) << "a paused game keeps the screen on";
    game.ResumeGame();
    EXPECT_TRUE(Application::KeepAwake());
    game.BoxIsFilled();
    EXPECT_FALSE(Application::KeepAwake()) << "an ended game keeps the screen on";
    // The restart replaces the controller, so "game" is not used after this; the next step goes
    // through Instance.
    game.OnRestart();
    host.Frames(2);
    EXPECT_TRUE(Application::KeepAwake());
    GameController::Instance->OnMainMenu();
    host.Frames(2);
    EXPECT_FALSE(Application::KeepAwake()) << "leaving for the menu keeps the screen on";
    // The handler hears only changes. The list pairs up as start and pause, resume and end,
    // restart and menu, and the menu's first "off" does not appear because nothing was on yet.
    EXPECT_EQ(asked, (std::vector<bool>{true, false, true, false, true, false}));
    Application::keepAwakeHandler = nullptr;
}

TEST_F(GameControllerTest, MainMenuFromThePausePanelRunsTheMenuAtFullSpeed) {
    HeadlessHost host;
    GameController::TargetName = "128";
    GameController& game = Play(host, "TimeBased");
    game.PauseGame();
    ASSERT_EQ(Time::timeScale, 0);
    game.OnMainMenu();
    // The time scale is global and was 0 from the pause; without this reset the menu would load
    // with its time standing still.
    EXPECT_EQ(Time::timeScale, 1);
    // Leaving for the menu drops the target, so the next challenge opened without one picks
    // afresh.
    EXPECT_TRUE(GameController::TargetName.empty());
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(GameControllerTest, ResultPanelButtonsReloadWithTheRightChallenge) {
    struct Case {
        const char* what;
        const char* scene;
        void (GameController::*action)();
        bool keepsTarget;
        int clicks;
    };
    // Restart is the one action that plays the click sound itself. New challenge is the one that
    // clears the target; the other three leave it, even in a stage, where it plays no part.
    for (const Case& c :
         {Case{"restart", "TimeBased", &GameController::OnRestart, true, 1},
          Case{"replay challenge", "TimeBased", &GameController::OnReplayChallenge, true, 0},
          Case{"new challenge", "TimeBased", &GameController::OnGetNewChallenge, false, 0},
          Case{"replay level", "Levels", &GameController::OnRePlayLevel, true, 0}}) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        GameController::TargetName = "256";
        GameController::LevelNumber = 4;
        GameController::RequiredScore = GameController::RequiredScoreFor(4);
        GameController& game = Play(host, c.scene);
        game.BoxIsFilled();
        (game.*c.action)();
        EXPECT_EQ(Audio::CountOneShots("click"), c.clicks);
        // Checked before the reload, because the new scene fills an empty name again in its first
        // frame.
        EXPECT_EQ(GameController::TargetName.empty(), !c.keepsTarget);
        host.Frame();
        host.Frame();
        EXPECT_EQ(SceneManager::ActiveSceneName(), c.scene);
        GameController& again = *GameController::Instance;
        EXPECT_FALSE(again.isGameFailed);
        EXPECT_FALSE(Shown(Ui(again).timeBasedGameFailPanel) ||
                     Shown(Ui(again).levelsGameFailPanel));
        // None of the four actions moves the level on, so it is still 4.
        EXPECT_EQ(GameController::LevelNumber, 4);
        if (c.keepsTarget) {
            EXPECT_EQ(GameController::TargetName, "256");
        } else {
            // The test asks just for some target and not for a different one, since a random pick
            // may land on 256 again.
            EXPECT_FALSE(GameController::TargetName.empty())
                << "the new challenge picked no target";
        }
    }
}

}  // namespace
