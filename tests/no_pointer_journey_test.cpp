// The whole game without a pointer, once with the keyboard alone and once with a game
// controller alone: from the menu a free game played to its end, back to the menu from the
// result card; the name panel opened from the profile and closed; the settings opened, the
// next-candy switch turned and the panel closed; a time challenge started, paused and left;
// a level picked from the level sheet, paused and left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "merge/emitter_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/all_scenes.h"

namespace {

enum class Input { Keyboard, Controller };

class NoPointerJourneyTest : public ::testing::TestWithParam<Input> {
  protected:
    static void SetUpTestSuite() { RegisterAllScenes(); }
    void SetUp() override {
        GameController::TargetName = "256";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        SavedPrefs::ResetWarnings();
    }
    bool keys() const { return GetParam() == Input::Keyboard; }

    enum class Do { Up, Down, Left, Right, Press, Back, Drop, Pause };
    void Send(Do what) {
        if (keys()) {
            const KeyCode k[] = {KeyCode::UpArrow,    KeyCode::DownArrow, KeyCode::LeftArrow,
                                 KeyCode::RightArrow, KeyCode::Return,    KeyCode::Escape,
                                 KeyCode::Space,      KeyCode::P};
            host.Key(k[static_cast<int>(what)]);
        } else {
            const PadButton b[] = {PadButton::DpadUp,    PadButton::DpadDown, PadButton::DpadLeft,
                                   PadButton::DpadRight, PadButton::A,        PadButton::B,
                                   PadButton::A,         PadButton::Start};
            host.Button(b[static_cast<int>(what)]);
        }
        host.Frame();
    }
    static std::string Focused() {
        GameObject* o = EventSystem::currentSelectedGameObject();
        return o ? o->name : "";
    }
    GameObject* Find(const std::string& path) {
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        return canvas ? canvas->FindPath(path) : nullptr;
    }
    // Moves the ring onto the control at `path` with the arrows (or the d-pad), the way a
    // player would: towards it, along the axis it is furthest away on first.
    void FocusOn(const std::string& path) {
        GameObject* target = Find(path);
        ASSERT_NE(target, nullptr) << path;
        for (int f = 0; f < 60; ++f) host.Frame();  // what opened has stopped moving
        for (int step = 0; step < 40 && EventSystem::currentSelectedGameObject() != target;
             ++step) {
            GameObject* at = EventSystem::currentSelectedGameObject();
            if (!at) {
                Send(Do::Down);  // the first key shows the ring
                continue;
            }
            const Vector2 from = RectOf(at)->ScreenCenter(), to = RectOf(target)->ScreenCenter();
            const Vector2 d{to.x - from.x, to.y - from.y};
            // Along the longer way first; when that move finds nothing, the other way.
            const bool horizontal = std::fabs(d.x) > std::fabs(d.y);
            Do first =
                horizontal ? (d.x > 0 ? Do::Right : Do::Left) : (d.y > 0 ? Do::Up : Do::Down);
            Send(first);
            if (EventSystem::currentSelectedGameObject() == at) {
                const Do other =
                    horizontal ? (d.y > 0 ? Do::Up : Do::Down) : (d.x > 0 ? Do::Right : Do::Left);
                Send(other);
            }
        }
        ASSERT_EQ(EventSystem::currentSelectedGameObject(), target)
            << "the ring never reached " << path << " (it is on " << Focused() << ")";
    }
    void PressOn(const std::string& path) {
        FocusOn(path);
        Send(Do::Press);
        host.Frame();
    }
    void Expect(const std::string& scene) {
        for (int f = 0; f < 30 && SceneManager::ActiveSceneName() != scene; ++f) host.Frame();
        ASSERT_EQ(SceneManager::ActiveSceneName(), scene);
        for (int f = 0; f < 30; ++f) host.Frame();
    }
    // Drops candies spread over the jar until the game ends, with the keys that move the
    // held candy; false when it would not end.
    bool PlayToTheEnd() {
        for (int drop = 0; drop < 400 && !GameController::IsGameOver(); ++drop) {
            EmitterController* emitter = EmitterController::Instance.get();
            for (int f = 0;
                 f < 120 && emitter && !emitter->HoldsCandy() && !GameController::IsGameOver(); ++f)
                host.Frame();
            if (GameController::IsGameOver()) break;
            for (int s = 0; s < drop % 7; ++s) Send(drop % 2 ? Do::Right : Do::Left);
            Send(Do::Drop);
        }
        for (int f = 0; f < 120; ++f) host.Frame();
        return GameController::IsGameOver();
    }

    HeadlessHost host;
};

TEST_P(NoPointerJourneyTest, EveryModeAndPanelWithoutAPointer) {
    PlayerPrefs::SetString(PrefKey::PlayerName, "Pip");
    host.LoadScene("MainMenu");
    Expect("MainMenu");

    // A free game to its end, then back to the menu from the result card.
    PressOn("SafeArea/Modes/FreeModeButton");
    Expect("FreeMode");
    ASSERT_TRUE(PlayToTheEnd());
    PressOn("GameFailPanel/Card/MainMenuButton");
    Expect("MainMenu");

    // The name panel from the profile, closed with Escape (B).
    PressOn("SafeArea/Profile");
    ASSERT_TRUE(Find("NamePanel")->activeSelf());
    Send(Do::Back);
    EXPECT_FALSE(Find("NamePanel")->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::PlayerName, ""), "Pip");

    // The settings: the next-candy switch turned off and on again, then closed.
    PressOn("SafeArea/SettingsButton");
    ASSERT_TRUE(Find("SettingsPanel")->activeSelf());
    const bool before = SavedPrefs::ShowNextCandy();
    PressOn("SettingsPanel/Card/NextCandyRow/Switch");
    EXPECT_NE(SavedPrefs::ShowNextCandy(), before);
    Send(Do::Press);
    EXPECT_EQ(SavedPrefs::ShowNextCandy(), before);
    Send(Do::Back);
    for (int f = 0; f < 30; ++f) host.Frame();
    EXPECT_FALSE(Find("SettingsPanel")->activeSelf());

    // A time challenge: a drop, a pause, and back to the menu from the pause panel.
    PressOn("SafeArea/Modes/TimeBasedButton");
    Expect("TimeBased");
    Send(Do::Drop);
    Send(Do::Pause);
    ASSERT_TRUE(GameController::Instance->isPaused);
    PressOn("PausePanel/Card/MainMenuButton");
    Expect("MainMenu");

    // A level from the level sheet, the same way.
    PressOn("SafeArea/Modes/LevelsButton");
    PressOn("SafeArea/LevelsPanel/LevelsContainer/Level1");
    Expect("Levels");
    Send(Do::Drop);
    Send(Do::Pause);
    ASSERT_TRUE(GameController::Instance->isPaused);
    PressOn("PausePanel/Card/MainMenuButton");
    Expect("MainMenu");
}

INSTANTIATE_TEST_SUITE_P(KeyboardAndController, NoPointerJourneyTest,
                         ::testing::Values(Input::Keyboard, Input::Controller),
                         [](const ::testing::TestParamInfo<Input>& info) {
                             return info.param == Input::Keyboard ? "Keyboard" : "Controller";
                         });

}  // namespace
