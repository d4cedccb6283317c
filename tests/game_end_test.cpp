// The end of a game is the end: once an outcome has run, the board stands still, merges no
// longer score, the best is no longer raised and the stock is no longer drawn from or
// refilled, whatever the player (or a merge and a fly-text already under way) does next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/scene.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

float Radius(int value) {
    return PlayLayout::kCandyDiameter * 0.484f * FactorController::GetScaleFactor(value);
}

// A candy held still above the overflow line: the watch ends the game a second later.
void OverflowSoon() {
    GameObject* candy = PlaceCandy(8, {-2.2f, PlayLayout::kOverflowY + 0.8f});
    candy->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
}

// Two equal candies, the upper one falling onto the lower.
void FallingPair(int value, float x, float lowerY) {
    PlaceCandy(value, {x, lowerY});
    PlaceCandy(value, {x + 0.05f, lowerY + 2.6f * Radius(value)});
}

std::vector<Vector2> Positions(const GameObject* board) {
    std::vector<Vector2> out;
    for (const auto& c : board->children()) out.push_back(c->transform.position().xy());
    return out;
}

class GameEndTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "256";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
    }
};

TEST_F(GameEndTest, AfterAnOverflowDropsAndTouchingCandiesChangeNothing) {
    HeadlessHost host;
    host.prefs().SetInt(PrefKey::HighScore, 0);
    host.LoadScene("FreeMode");
    host.Frame();
    GameController& game = *GameController::Instance;
    EmitterController& emitter = *EmitterController::Instance;
    GameObject* board = game.AllActiveContainer.get();

    OverflowSoon();
    // A merge of two 2s just before the end sends its fly-text home, to land after it.
    FallingPair(2, 1.5f, PlayLayout::kFloorY + Radius(2));
    for (int frame = 0; frame < 50 && game.score == 0; ++frame) host.Frame();
    ASSERT_EQ(game.score, 4) << "the 2s did not merge in time";
    const std::vector<int> stockAtMerge = emitter.AvailablesCount;
    // And a pair still in the air when the game ends.
    FallingPair(4, -0.6f, PlayLayout::kFloorY + 2.5f);
    for (int frame = 0; frame < 90 && !game.isGameFailed; ++frame) host.Frame();
    ASSERT_TRUE(game.isGameFailed);
    ASSERT_TRUE(game.uiController->gameFailPanel->activeSelf());

    const int score = game.score;
    const int saved = host.prefs().GetInt(PrefKey::HighScore);
    const std::vector<Vector2> frozen = Positions(board);
    host.Seconds(2);  // the fly-text lands, the pair would have merged
    EXPECT_EQ(emitter.AvailablesCount, stockAtMerge) << "the fly-text refilled an ended game";
    EXPECT_EQ(Positions(board), frozen) << "the board moved after the end";

    // The player keeps dropping, and new equal candies meet and merge.
    for (int i = 0; i < 8; ++i) {
        host.PressWorld({-2.0f + 0.5f * i, PlayLayout::kDropperY});
        host.Frame();
        host.Release();
        host.Seconds(1.2);
    }
    FallingPair(16, 1.0f, PlayLayout::kFloorY + Radius(16));
    host.Seconds(2);
    EXPECT_EQ(board->childCount(), static_cast<int>(frozen.size()) + 1)
        << "only the new pair (merged into one) joined the board: nothing was dropped";
    EXPECT_EQ(game.score, score);
    EXPECT_EQ(host.prefs().GetInt(PrefKey::HighScore), saved);
    EXPECT_EQ(game.highScore, saved);
    EXPECT_EQ(emitter.AvailablesCount, stockAtMerge);
}

// Whichever way a game ends, every candy on the board is held where the end found it.
TEST_F(GameEndTest, EveryOutcomeHoldsTheBoardStill) {
    struct Case {
        const char* what;
        const char* scene;
        void (*end)(GameController&);
    };
    const Case cases[] = {
        {"a lost free game", "FreeMode", [](GameController& g) { g.FailByOverflow(); }},
        {"a lost time challenge", "TimeBased", [](GameController& g) { g.BoxIsFilled(); }},
        {"a won time challenge", "TimeBased",
         [](GameController& g) {
             PlaceCandy(256, {-1.5f, PlayLayout::kOverflowY - 1});
             g.AddScore(256);
         }},
        {"a lost stage", "Levels", [](GameController& g) { g.BoxIsFilled(); }},
        {"a won stage", "Levels", [](GameController& g) { g.AddScore(600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        host.LoadScene(c.scene);
        host.Frame();
        GameController& game = *GameController::Instance;
        FallingPair(8, -1.0f, PlayLayout::kFloorY + 2.0f);
        FallingPair(32, 1.2f, PlayLayout::kFloorY + 3.0f);
        host.Seconds(0.1);  // under way: falling, not yet touching
        c.end(game);
        ASSERT_TRUE(game.isGameFailed);
        const std::vector<Vector2> at = Positions(game.AllActiveContainer.get());
        host.Seconds(2.5);
        EXPECT_EQ(Positions(game.AllActiveContainer.get()), at);
        for (const auto& candy : game.AllActiveContainer->children())
            EXPECT_TRUE(candy->GetComponent<Rigidbody2D>()->isKinematic()) << candy->name;
    }
}

}  // namespace
