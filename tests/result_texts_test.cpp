// What the result cards say: the free game's title names why it ended (the jar, or the
// stock), the time-out's line fits the score, and the best is named as the one best of all
// modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

// Ends games in a headless host and reads what the result cards then say. Play loads a scene, runs
// one frame and hands back that scene's GameController, and the cards are reached through its
// uiController. The time-out case sets the score and calls the ending directly, so no clock has to
// run down. Target, level and required score are static and outlive a host, so SetUp puts them
// back before each test.
class ResultTextsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "256";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
    }
    static GameController& Play(HeadlessHost& host, const char* scene) {
        host.LoadScene(scene);
        host.Frame();
        return *GameController::Instance;
    }
    // The texts of the labels named `name` under `root`, in tree order.
    static void Texts(const GameObject* root, const std::string& name,
                      std::vector<std::string>* out) {
        // Only descendants are compared, not root itself, and the walk also goes below a child
        // that matched. Inactive objects are not skipped.
        for (const auto& child : root->children()) {
            if (child->name == name) {
                if (const Text* t = child->GetComponent<Text>()) out->push_back(t->text);
            }
            Texts(child.get(), name, out);
        }
    }
};

TEST_F(ResultTextsTest, TheFreeGamesTitleSaysWhetherTheJarFilledOrTheStockRanOut) {
    struct Case {
        const char* how;
        void (*end)(HeadlessHost&, GameController&);
        const char* title;
    };
    const Case cases[] = {
        {"stock out",
         [](HeadlessHost& host, GameController&) {
             // The counts go to zero while a candy is still in hand, so dropping it leaves none to
             // follow. Game over is asserted only after 1.5 seconds have been played.
             EmitterController& emitter = *EmitterController::Instance;
             emitter.AvailablesCount = {0, 0, 0};
             emitter.UpdateText();
             emitter.DropHeld();
             host.Seconds(1.5);
         },
         "Out of candies!"},
        {"overflow", [](HeadlessHost&, GameController& game) { game.FailByOverflow(); },
         "Jar full!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        HeadlessHost host;
        GameController& game = Play(host, "FreeMode");
        c.end(host, game);
        ASSERT_TRUE(GameController::IsGameOver());
        UIController& ui = *game.uiController;
        ASSERT_TRUE(ui.gameFailPanel->activeSelf());
        EXPECT_EQ(ui.gameFailTitle->text, c.title);
    }
    // The same card, shown twice in one scene: each time with its own title.
    HeadlessHost host;
    UIController& ui = *Play(host, "FreeMode").uiController;
    // Both endings share one card and one title label, so the second call has to overwrite the
    // first one's text.
    ui.ShowOutOfCandiesPanel(0, 0);
    EXPECT_EQ(ui.gameFailTitle->text, "Out of candies!");
    ui.ShowGameFailPanel(0, 0);
    EXPECT_EQ(ui.gameFailTitle->text, "Jar full!");
}

TEST_F(ResultTextsTest, TheTimeOutLineFitsTheScore) {
    struct Case {
        int score;
        const char* line;
    };
    // Scores 8 and 640 expect the same line, so it turns on having scored at all and not on how
    // much.
    for (const Case& c : {Case{0, "Merge two equal candies to score. Try again?"},
                          Case{8, "So close! Try the same target again?"},
                          Case{640, "So close! Try the same target again?"}}) {
        SCOPED_TRACE(c.score);
        HeadlessHost host;
        GameController& game = Play(host, "TimeBased");
        game.score = c.score;
        game.GameFailTimeBased();
        UIController& ui = *game.uiController;
        ASSERT_TRUE(ui.timeBasedGameFailPanel->activeSelf());
        EXPECT_EQ(ui.timeFailHint->text, c.line);
    }
}

TEST_F(ResultTextsTest, EveryScoreCardNamesTheBestAsTheOneOfAllModes) {
    for (const char* scene : {"FreeMode", "Levels"}) {
        SCOPED_TRACE(scene);
        HeadlessHost host;
        UIController& ui = *Play(host, scene).uiController;
        for (const Ref<GameObject>& panel :
             {ui.gameFailPanel, ui.levelsGameFailPanel, ui.levelsGameWinPanel}) {
            // The list serves both scenes, and a panel the scene does not have is passed over.
            if (!panel) continue;
            panel->SetActive(true);  // a label shows its key's text once it is out
            host.Frame();
            const GameObject* best = panel->FindChild("Card")->FindChild("Best");
            ASSERT_NE(best, nullptr) << panel->name;
            std::vector<std::string> captions;
            // The search starts at Best, so captions elsewhere on the card do not count. Comparing
            // whole vectors also demands exactly one caption there.
            Texts(best, "Caption", &captions);
            EXPECT_EQ(captions, std::vector<std::string>{"Best of all modes"}) << panel->name;
        }
    }
}

}  // namespace
