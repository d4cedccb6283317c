// The main menu on the real scene: the level row follows the unlocked levels, a level
// button starts that stage, a pack button marks itself and picks the pack.
#include <gtest/gtest.h>

#include "frontend/main_menu_controller.h"
#include "platform/engine.h"
#include "platform/headless/headless_host.h"
#include "platform/pref_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "rules/game_controller.h"
#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"

namespace {

class MainMenuTest : public ::testing::Test {
protected:
    void Open(int unlocked) {
        RegisterMainMenuScene();
        RegisterPlayScenes();
        PlayerPrefs::SetInt("MaxUnlockLevels", unlocked);
        MainMenuController::candiesIndex = -1;
        GameController::LevelNumber = 0;
        host.LoadScene("MainMenu");
        host.Frame();
    }
    GameObject* Find(const std::string& path) {
        return Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath(path);
    }
    void Tap(GameObject* control) {
        host.Press(RectOf(control)->ScreenCenter());
        host.Frame();
        host.Release();
        host.Frame();
    }
    HeadlessHost host;
};

TEST_F(MainMenuTest, OnlyUnlockedLevelsCanBePressed) {
    Open(3);
    for (int level = 1; level <= 5; ++level) {
        GameObject* b = Find("Modes/LevelButtons/Level" + std::to_string(level));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetComponent<Button>()->interactable, level <= 3) << level;
    }
    Tap(Find("Modes/LevelButtons/Level4"));
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_EQ(GameController::LevelNumber, 0);
}

TEST_F(MainMenuTest, ALevelButtonStartsItsStage) {
    Open(3);
    Tap(Find("Modes/LevelButtons/Level2"));
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Levels");
    EXPECT_EQ(GameController::LevelNumber, 2);
    EXPECT_EQ(GameController::RequiredScore, 660);
}

TEST_F(MainMenuTest, APackButtonMarksItselfAndPicksItsPack) {
    Open(1);
    Tap(Find("Modes/PackButtons/Packcontrast"));
    EXPECT_EQ(MainMenuController::candiesIndex, 3);
    Tap(Find("Modes/PackButtons/Packclassic"));
    EXPECT_EQ(MainMenuController::candiesIndex, 1);
    const Color classic = Find("Modes/PackButtons/Packclassic")->GetComponent<Image>()->color;
    const Color contrast = Find("Modes/PackButtons/Packcontrast")->GetComponent<Image>()->color;
    EXPECT_NE(classic, Color::White());
    EXPECT_EQ(contrast, Color::White());
}

}  // namespace
