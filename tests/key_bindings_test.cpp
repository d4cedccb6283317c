// The player's keys: what the saved text reads as (never two actions on one key, whatever
// the file holds), a key given to a second action swapping the two, the keys panel worked
// with the keyboard alone, and a running game answering the new keys and no longer the old.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/key_bindings.h"
#include "frontend/keys_panel_controller.h"
#include "localization/localized_text.h"
#include "merge/emitter_controller.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/all_scenes.h"

namespace {

constexpr const char* kDefaults =
    "moveLeft=Left,moveRight=Right,drop=Space,pause=P,powerUp1=1,powerUp2=2,powerUp3=3";

TEST(KeyBindingsTest, TheSavedTextNeverGivesTwoActionsOneKey) {
    struct Case {
        const char* saved;
        const char* reads;
    };
    const Case cases[] = {
        {"", kDefaults},
        {"drop=J,pause=Q",
         "moveLeft=Left,moveRight=Right,drop=J,pause=Q,powerUp1=1,powerUp2=2,powerUp3=3"},
        // Two actions asking for one key: the first keeps it, the other its own default.
        {"drop=J,pause=J",
         "moveLeft=Left,moveRight=Right,drop=J,pause=P,powerUp1=1,powerUp2=2,powerUp3=3"},
        // Asking for another's default: that one has none left over unless its own is free.
        {"drop=1",
         "moveLeft=Left,moveRight=Right,drop=1,pause=P,powerUp1=Space,powerUp2=2,powerUp3=3"},
        // Keys with jobs of their own, unknown names and actions, and no text at all.
        {"drop=Escape,pause=M,moveLeft=Tab,powerUp1=F11,powerUp2=R", kDefaults},
        {"jump=J,drop=Nothing,=,pause,,moveLeft==", kDefaults},
        {"\xff\xfe,drop=\xc3\xa9", kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        HeadlessHost host;
        PlayerPrefs::SetString(PrefKey::KeyBindings, c.saved);
        EXPECT_EQ(KeyBindings::Describe(), c.reads);
    }
}

TEST(KeyBindingsTest, AKeyAnotherActionHasSwapsTheTwoAndAKeyWithAJobChangesNothing) {
    HeadlessHost host;
    EXPECT_EQ(KeyBindings::Bind(PlayAction::Drop, KeyCode::J), std::nullopt);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Drop), KeyCode::J);
    // J to the pause: the drop takes the pause's P.
    EXPECT_EQ(KeyBindings::Bind(PlayAction::Pause, KeyCode::J), PlayAction::Drop);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Pause), KeyCode::J);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Drop), KeyCode::P);
    for (KeyCode reserved : {KeyCode::Escape, KeyCode::Tab, KeyCode::F11, KeyCode::M, KeyCode::R,
                             KeyCode::Backspace, KeyCode::Paste, KeyCode::None}) {
        EXPECT_FALSE(KeyBindings::Bindable(reserved));
        EXPECT_EQ(KeyBindings::Bind(PlayAction::Drop, reserved), std::nullopt);
        EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Drop), KeyCode::P);
    }
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::KeyBindings, ""),
              "moveLeft=Left,moveRight=Right,drop=P,pause=J,powerUp1=1,powerUp2=2,powerUp3=3");
    KeyBindings::ResetToDefaults();
    EXPECT_EQ(KeyBindings::Describe(), kDefaults);
    // Every name the saved text writes reads back as its key.
    for (KeyCode k = KeyCode::Escape; k <= KeyCode::Num9;
         k = static_cast<KeyCode>(static_cast<int>(k) + 1))
        EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
}

class KeysPanelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterAllScenes(); }

    GameObject* Find(const std::string& path) {
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        return canvas ? canvas->FindPath(path) : nullptr;
    }
    void Key(KeyCode key) {
        host.Key(key);
        host.Frame();
    }
    // The arrows towards the control, the longer way first, as a player would.
    void FocusOn(const std::string& path) {
        GameObject* target = Find(path);
        ASSERT_NE(target, nullptr) << path;
        for (int f = 0; f < 60; ++f) host.Frame();
        for (int step = 0; step < 40 && EventSystem::currentSelectedGameObject() != target;
             ++step) {
            GameObject* at = EventSystem::currentSelectedGameObject();
            if (!at) {
                Key(KeyCode::DownArrow);
                continue;
            }
            const Vector2 from = RectOf(at)->ScreenCenter(), to = RectOf(target)->ScreenCenter();
            const bool horizontal = std::fabs(to.x - from.x) > std::fabs(to.y - from.y);
            auto way = [&](bool h) {
                return h ? (to.x > from.x ? KeyCode::RightArrow : KeyCode::LeftArrow)
                         : (to.y > from.y ? KeyCode::UpArrow : KeyCode::DownArrow);
            };
            Key(way(horizontal));
            if (EventSystem::currentSelectedGameObject() == at) Key(way(!horizontal));
        }
        ASSERT_EQ(EventSystem::currentSelectedGameObject(), target) << path;
    }
    void PressOn(const std::string& path) {
        FocusOn(path);
        Key(KeyCode::Return);
        host.Frame();
    }
    std::string Line() {
        auto* controller = Find("KeysPanel")->GetComponent<KeysPanelController>();
        return controller->status->GetComponent<LocalizedText>()->key;
    }

    HeadlessHost host;
};

TEST_F(KeysPanelTest, TheKeyboardAloneChangesSwapsAndResetsTheKeys) {
    host.LoadScene("MainMenu");
    for (int f = 0; f < 30; ++f) host.Frame();
    PressOn("SafeArea/SettingsButton");
    PressOn("SettingsPanel/Card/KeysButton");
    ASSERT_TRUE(Find("KeysPanel")->activeSelf());
    auto* panel = Find("KeysPanel")->GetComponent<KeysPanelController>();
    EXPECT_EQ(Line(), "keys.hint");

    // Enter on the drop's key waits; the Enter itself is not taken as the new key.
    PressOn("KeysPanel/Card/dropRow/Key");
    ASSERT_EQ(panel->listening(), PlayAction::Drop);
    EXPECT_EQ(Line(), "keys.press");
    // The arrows belong to the panel while it waits: the ring stays, the arrow is the key.
    GameObject* ringOn = EventSystem::currentSelectedGameObject();
    Key(KeyCode::UpArrow);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), ringOn);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Drop), KeyCode::UpArrow);
    EXPECT_EQ(panel->listening(), std::nullopt);

    // The move left takes the drop's key: the two swap, and the line says so.
    PressOn("KeysPanel/Card/moveLeftRow/Key");
    Key(KeyCode::UpArrow);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::MoveLeft), KeyCode::UpArrow);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Drop), KeyCode::LeftArrow);
    EXPECT_EQ(Line(), "keys.swapped");

    // Escape stops waiting without closing anything; a key with a job is refused.
    PressOn("KeysPanel/Card/pauseRow/Key");
    Key(KeyCode::Escape);
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_TRUE(Find("KeysPanel")->activeSelf());
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::Pause), KeyCode::P);
    PressOn("KeysPanel/Card/powerUp1Row/Key");
    Key(KeyCode::Tab);
    EXPECT_EQ(panel->listening(), PlayAction::PowerUp1);
    EXPECT_EQ(Line(), "keys.refused");
    Key(KeyCode::Num7);
    EXPECT_EQ(KeyBindings::KeyFor(PlayAction::PowerUp1), KeyCode::Num7);
    EXPECT_EQ(panel->rows[4].letter->text, "7");

    // Saved at once.
    EXPECT_EQ(PlayerPrefs::GetString(PrefKey::KeyBindings, ""),
              "moveLeft=Up,moveRight=Right,drop=Left,pause=P,powerUp1=7,powerUp2=2,powerUp3=3");
    PressOn("KeysPanel/Card/ResetButton");
    EXPECT_EQ(KeyBindings::Describe(), kDefaults);
    EXPECT_EQ(panel->rows[2].named->GetComponent<LocalizedText>()->key, "keys.name_space");

    // Escape, with nothing awaited, closes the panel.
    Key(KeyCode::Escape);
    for (int f = 0; f < 30; ++f) host.Frame();
    EXPECT_FALSE(Find("KeysPanel")->activeSelf());
    EXPECT_TRUE(Find("SettingsPanel")->activeSelf());
}

TEST_F(KeysPanelTest, ARunningGameAnswersThePlayersKeys) {
    PlayerPrefs::SetString(PrefKey::KeyBindings, "drop=A,pause=Q,powerUp2=G,moveLeft=J");
    host.LoadScene("FreeMode");
    for (int f = 0; f < 60; ++f) host.Frame();
    EmitterController* emitter = EmitterController::Instance.get();
    ASSERT_NE(emitter, nullptr);
    auto waitForCandy = [&] {
        for (int f = 0; f < 180 && !emitter->HoldsCandy(); ++f) host.Frame();
        ASSERT_TRUE(emitter->HoldsCandy());
    };
    waitForCandy();
    auto heldX = [&] {
        host.Frame();  // the held candy is where it was put after the next physics step
        return emitter->CurrentCircle->transform.position().x;
    };
    const float x0 = heldX();
    // J moves left now; D still moves right.
    Key(KeyCode::J);
    const float x1 = heldX();
    EXPECT_LT(x1, x0);
    Key(KeyCode::D);
    EXPECT_GT(heldX(), x1);
    // Space, which no action has now, drops nothing; A drops.
    Key(KeyCode::Space);
    EXPECT_TRUE(emitter->HoldsCandy());
    Key(KeyCode::A);
    EXPECT_FALSE(emitter->HoldsCandy());

    // G opens the second power-up's card, as a tap on its button does.
    waitForCandy();
    Key(KeyCode::G);
    ASSERT_TRUE(Find("PowerUpPanel")->activeSelf());
    Key(KeyCode::Escape);
    for (int f = 0; f < 30; ++f) host.Frame();
    ASSERT_FALSE(Find("PowerUpPanel")->activeSelf());

    // Q pauses and resumes; P does nothing; Escape still pauses.
    Key(KeyCode::P);
    EXPECT_FALSE(GameController::Instance->isPaused);
    Key(KeyCode::Q);
    EXPECT_TRUE(GameController::Instance->isPaused);
    for (int f = 0; f < 30; ++f) host.Frame();
    Key(KeyCode::Q);
    for (int f = 0; f < 30; ++f) host.Frame();
    EXPECT_FALSE(GameController::Instance->isPaused);
    Key(KeyCode::Escape);
    EXPECT_TRUE(GameController::Instance->isPaused);
}

// Holding a move key moves the candy on with every repeat the system sends, whichever key
// the move has (the arrows' repeats come as presses, a letter's or a digit's apart); a
// held drop or pause key acts once.
TEST_F(KeysPanelTest, AHeldMoveKeyRepeatsWhicheverKeyItHas) {
    host.LoadScene("FreeMode");
    for (int f = 0; f < 60; ++f) host.Frame();
    EmitterController* emitter = EmitterController::Instance.get();
    ASSERT_NE(emitter, nullptr);
    for (int f = 0; f < 180 && !emitter->HoldsCandy(); ++f) host.Frame();
    ASSERT_TRUE(emitter->HoldsCandy());
    auto heldX = [&] {
        host.Frame();  // the held candy is where it was put after the next physics step
        return emitter->CurrentCircle->transform.position().x;
    };
    struct Case {
        const char* bindings;
        KeyCode key;
        float way;  // -1 left, +1 right
    };
    for (const Case& c : {Case{"", KeyCode::LeftArrow, -1}, Case{"", KeyCode::RightArrow, 1},
                          Case{"moveLeft=J", KeyCode::J, -1}, Case{"moveRight=K", KeyCode::K, 1},
                          Case{"moveLeft=4,moveRight=6", KeyCode::Num4, -1},
                          Case{"moveRight=Space,drop=Right", KeyCode::Space, 1}}) {
        SCOPED_TRACE(std::string(c.bindings) + " holding " + KeyName(c.key));
        // From the side the candy moves away from, so that every step has room.
        PlayerPrefs::SetString(PrefKey::KeyBindings, "");
        for (int i = 0; i < 40; ++i) {
            host.Key(c.way < 0 ? KeyCode::RightArrow : KeyCode::LeftArrow);
            host.Frame();
        }
        PlayerPrefs::SetString(PrefKey::KeyBindings, c.bindings);
        float x = heldX();
        host.Key(c.key);
        float now = heldX();
        EXPECT_GT((now - x) * c.way, 0) << "the press";
        for (int repeat = 0; repeat < 3; ++repeat) {
            x = now;
            host.KeyRepeat(c.key);
            now = heldX();
            EXPECT_GT((now - x) * c.way, 0) << "repeat " << repeat;
        }
    }
    // A held drop key drops once: the next candy stays held through its repeats.
    PlayerPrefs::SetString(PrefKey::KeyBindings, "");
    host.Key(KeyCode::Space);
    host.Frame();
    EXPECT_FALSE(emitter->HoldsCandy());
    for (int f = 0; f < 180 && !emitter->HoldsCandy(); ++f) {
        host.KeyRepeat(KeyCode::Space);
        host.Frame();
    }
    ASSERT_TRUE(emitter->HoldsCandy());
    for (int repeat = 0; repeat < 5; ++repeat) {
        host.KeyRepeat(KeyCode::Space);
        host.Frame();
    }
    EXPECT_TRUE(emitter->HoldsCandy()) << "a held drop key dropped the next candy too";
    // A held pause key pauses once.
    host.Key(KeyCode::P);
    host.Frame();
    EXPECT_TRUE(GameController::Instance->isPaused);
    for (int repeat = 0; repeat < 5; ++repeat) {
        host.KeyRepeat(KeyCode::P);
        host.Frame();
    }
    EXPECT_TRUE(GameController::Instance->isPaused);
}

}  // namespace
