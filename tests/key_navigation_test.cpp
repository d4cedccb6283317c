// Playing without a pointer: the focus ring's moves between the controls a tap could
// reach, pressing and going back with keys and controller buttons, a slider's steps, and
// the keys of a running game (move, drop, pause, restart, mute) in the real play scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/dialog_box.h"
#include "merge/emitter_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

// What world code still sees of a key after the UI had its turn.
class KeyWatcher : public Component {
  public:
    std::vector<KeyCode> seen;
    void Update() override {
        for (KeyCode k : Input::keysDown()) seen.push_back(k);
    }
};

RectTransform* Box(const std::string& name, GameObject* parent, Vector2 center, Vector2 size) {
    GameObject* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return rt;
}

// A 1080×1920 canvas (one unit a pixel) with a 2×2 grid of buttons, a slider under it,
// and a modal panel (its own backdrop, one button, Escape presses it) that starts hidden.
class KeyNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SceneManager::RegisterScene("KeyNavigationTest", [this](Scene&) { Build(); });
        host_.LoadScene("KeyNavigationTest");
        host_.Frame();
    }

    Button* MakeButton(const std::string& name, GameObject* parent, Vector2 at) {
        RectTransform* r = Box(name, parent, at, {200, 100});
        r->gameObject()->AddComponent<Image>();
        auto* b = r->gameObject()->AddComponent<Button>();
        b->onClick.AddListener([this, name] { clicks_.push_back(name); });
        return b;
    }

    void Build() {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        MakeButton("TopLeft", canvas, {300, 1500});
        MakeButton("TopRight", canvas, {800, 1500});
        MakeButton("BottomLeft", canvas, {300, 1200});
        MakeButton("BottomRight", canvas, {800, 1250});
        RectTransform* s = Box("Slider", canvas, {540, 900}, {800, 60});
        s->gameObject()->AddComponent<Image>();
        slider_ = s->gameObject()->AddComponent<Slider>();
        slider_->SetValueWithoutNotify(0.5f);

        RectTransform* modal = Box("Modal", canvas, {540, 960}, {1080, 1920});
        modal->gameObject()->AddComponent<Image>();  // catches every tap around its button
        Button* close = MakeButton("Close", modal->gameObject(), {540, 600});
        modal->gameObject()->AddComponent<BackButton>()->button = close;
        modal_ = modal->gameObject();
        modal_->SetActive(false);
        watcher_ = GameObject::Create("World")->AddComponent<KeyWatcher>();
    }

    void Key(KeyCode k) {
        host_.Key(k);
        host_.Frame();
    }
    void Pad(PadButton b) {
        host_.Button(b);
        host_.Frame();
    }
    std::string Focused() const {
        GameObject* o = EventSystem::currentSelectedGameObject();
        return o ? o->name : "";
    }

    HeadlessHost host_;
    Slider* slider_ = nullptr;
    GameObject* modal_ = nullptr;
    KeyWatcher* watcher_ = nullptr;
    std::vector<std::string> clicks_;
};

TEST_F(KeyNavigationTest, MovesGoToTheNearestControlThatWayAndStopAtTheEdge) {
    // The first key puts the ring on the highest control, the leftmost of a row.
    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focused(), "TopLeft");
    ASSERT_NE(FocusRing::Find(), nullptr);
    host_.Frame();
    EXPECT_EQ(FocusRing::Find()->shownOn.get(),
              EventSystem::SelectableFor(EventSystem::currentSelectedGameObject()))
        << "the ring is drawn around it";

    struct Step {
        NavAction move;
        bool pad;  // through the controller's d-pad instead of the arrows
        const char* focused;
    };
    const Step steps[] = {
        {NavAction::Right, false, "TopRight"},
        {NavAction::Down, true, "BottomRight"},  // the one straight below, not the nearer row
        {NavAction::Left, false, "BottomLeft"},  // rows 50 pixels apart still count as beside
        {NavAction::Down, true, "Slider"},
        {NavAction::Up, false, "BottomLeft"},
        {NavAction::Up, true, "TopLeft"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.focused);
        if (s.pad) {
            const PadButton b = s.move == NavAction::Up     ? PadButton::DpadUp
                                : s.move == NavAction::Down ? PadButton::DpadDown
                                : s.move == NavAction::Left ? PadButton::DpadLeft
                                                            : PadButton::DpadRight;
            Pad(b);
        } else {
            const KeyCode k = s.move == NavAction::Up     ? KeyCode::UpArrow
                              : s.move == NavAction::Down ? KeyCode::DownArrow
                              : s.move == NavAction::Left ? KeyCode::LeftArrow
                                                          : KeyCode::RightArrow;
            Key(k);
        }
        EXPECT_EQ(Focused(), s.focused);
    }
    // Used moves never reach world code; one past the edge does, and the focus stays.
    EXPECT_TRUE(watcher_->seen.empty());
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Focused(), "TopLeft");
    EXPECT_EQ(watcher_->seen, std::vector<KeyCode>{KeyCode::UpArrow});
    EXPECT_TRUE(clicks_.empty());
}

TEST_F(KeyNavigationTest, EnterSpaceAndAPressTheFocusedControlOnceTheRingShows) {
    // A control a tap selected: the first Enter only shows the ring on it.
    host_.Press({800, 1500});
    host_.Frame();
    host_.Release();
    host_.Frame();
    clicks_.clear();
    Key(KeyCode::Return);
    EXPECT_TRUE(clicks_.empty());
    Key(KeyCode::Return);
    Key(KeyCode::Space);
    Pad(PadButton::A);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"TopRight", "TopRight", "TopRight"}));
    // A press of the pointer hides the ring until the next key.
    host_.Press({540, 300});
    host_.Frame();
    host_.Release();
    host_.Frame();
    EXPECT_EQ(FocusRing::Find()->shownOn.get(), nullptr);
}

TEST_F(KeyNavigationTest, AnOpenModalKeepsTheFocusAndEscapeOrBPressesItsBackButton) {
    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focused(), "TopLeft");
    modal_->SetActive(true);
    host_.Frame();
    // The grid lies under the modal's backdrop: a move lands on the only control left.
    EXPECT_EQ(KeyNavigation::ReachableControls().size(), 1u);
    Key(KeyCode::RightArrow);
    EXPECT_EQ(Focused(), "Close");
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "B" : "Escape");
        modal_->SetActive(true);
        clicks_.clear();
        if (pad)
            Pad(PadButton::B);
        else
            Key(KeyCode::Escape);
        EXPECT_EQ(clicks_, std::vector<std::string>{"Close"});
        modal_->SetActive(false);
        host_.Frame();
    }
    // With nothing to close, Escape is the world's.
    watcher_->seen.clear();
    Key(KeyCode::Escape);
    EXPECT_EQ(watcher_->seen, std::vector<KeyCode>{KeyCode::Escape});
}

TEST_F(KeyNavigationTest, LeftAndRightStepAFocusedSliderAndUpLeavesIt) {
    Key(KeyCode::DownArrow);
    Key(KeyCode::DownArrow);
    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focused(), "Slider");
    Key(KeyCode::RightArrow);
    EXPECT_NEAR(slider_->value(), 0.6f, 1e-5f);
    for (int i = 0; i < 8; ++i) Pad(PadButton::DpadLeft);
    EXPECT_FLOAT_EQ(slider_->value(), 0.0f) << "clamped at the end";
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Focused(), "BottomLeft");
}

// The real free-play scene, played by keys and by a controller.
class PlayKeysTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterPlayScenes(); }
    void SetUp() override {
        GameController::TargetName = "256";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
        SavedPrefs::ResetWarnings();
        host_.LoadScene("FreeMode");
        host_.Frame();
    }
    void Press(KeyCode k) {
        host_.Key(k);
        host_.Frame();
    }
    void Press(PadButton b) {
        host_.Button(b);
        host_.Frame();
    }
    // The ring lands once the panel that opened has stopped sliding.
    std::string SettledFocus() {
        for (int f = 0; f < 60 && Focused().empty(); ++f) host_.Frame();
        return Focused();
    }
    float HeldX() const {
        return EmitterController::Instance->CurrentCircle->transform.position().x;
    }
    std::string Focused() const {
        GameObject* o = EventSystem::currentSelectedGameObject();
        return o ? o->name : "";
    }
    HeadlessHost host_;
};

TEST_F(PlayKeysTest, KeysAndTheControllerMoveAndDropTheHeldCandy) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        std::vector<PadButton> buttons;
        int steps;  // of a 24th of the jar, to the right
    };
    const Case cases[] = {
        {"arrows and Space", {KeyCode::RightArrow, KeyCode::RightArrow, KeyCode::Space}, {}, 2},
        {"A, D and Enter",
         {KeyCode::A, KeyCode::A, KeyCode::A, KeyCode::D, KeyCode::Return},
         {},
         -2},
        {"Down drops", {KeyCode::LeftArrow, KeyCode::DownArrow}, {}, -1},
        {"the d-pad and A",
         {},
         {PadButton::DpadRight, PadButton::DpadRight, PadButton::DpadRight, PadButton::A},
         3},
        {"d-pad down drops", {}, {PadButton::DpadLeft, PadButton::DpadDown}, -1},
    };
    EmitterController& emitter = *EmitterController::Instance;
    const float step = emitter.mainContainer->transform.localScale.x / 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int f = 0; f < 90 && !emitter.HoldsCandy(); ++f) host_.Frame();
        ASSERT_TRUE(emitter.HoldsCandy());
        const float from = HeldX();
        GameObject* candy = emitter.CurrentCircle.get();
        for (KeyCode k : c.keys) Press(k);
        for (PadButton b : c.buttons) Press(b);
        EXPECT_FALSE(emitter.HoldsCandy()) << "not dropped";
        EXPECT_NEAR(candy->transform.position().x, from + c.steps * step, 0.05f);
    }
    // Far to one side, the candy stops at the jar's wall.
    for (int f = 0; f < 90 && !emitter.HoldsCandy(); ++f) host_.Frame();
    for (int i = 0; i < 40; ++i) Press(KeyCode::LeftArrow);
    EXPECT_NEAR(HeldX(), -emitter.mainContainer->transform.localScale.x / 2.01f, 0.05f);
}

TEST_F(PlayKeysTest, PauseResumeRestartAndMuteByKeysAndByController) {
    GameController& game = *GameController::Instance;
    for (auto [pause, resume] :
         {std::pair{KeyCode::P, KeyCode::P}, std::pair{KeyCode::Escape, KeyCode::Escape},
          std::pair{KeyCode::P, KeyCode::Escape}}) {
        Press(pause);
        ASSERT_TRUE(game.isPaused);
        EXPECT_EQ(SettledFocus(), "ResumeButton") << "the panel opened over the game has the ring";
        Press(resume);
        EXPECT_FALSE(game.isPaused);
    }
    Press(PadButton::Start);
    ASSERT_TRUE(game.isPaused);
    SettledFocus();
    Press(PadButton::DpadDown);  // the ring to Restart and back
    EXPECT_EQ(Focused(), "RestartButton");
    Press(PadButton::DpadUp);
    Press(PadButton::A);  // Resume
    EXPECT_FALSE(game.isPaused);
    Press(PadButton::Start);
    SettledFocus();
    Press(PadButton::B);
    EXPECT_FALSE(game.isPaused);

    // R asks first: "keep playing" leaves the game as it was, paused.
    Press(KeyCode::R);
    EXPECT_TRUE(game.isPaused);
    host_.Frames(40);
    DialogBox* box = FindObjectOfType<DialogBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->gameObject()->name, DialogBox::kRestart);
    Press(KeyCode::Escape);
    host_.Frames(40);
    EXPECT_EQ(FindObjectOfType<DialogBox>(), nullptr) << "the dialog goes even while paused";
    EXPECT_TRUE(GameController::Instance && GameController::Instance->isPaused);

    // M mutes and gives the volumes back; Back on the controller the same.
    host_.prefs().SetFloat(PrefKey::SoundVolume, 0.7f);
    host_.prefs().SetFloat(PrefKey::MusicVolume, 0.4f);
    Press(KeyCode::M);
    EXPECT_FLOAT_EQ(SavedPrefs::SoundVolume(), 0);
    EXPECT_FLOAT_EQ(SavedPrefs::MusicVolume(), 0);
    Press(PadButton::Back);
    EXPECT_FLOAT_EQ(SavedPrefs::SoundVolume(), 0.7f);
    EXPECT_FLOAT_EQ(SavedPrefs::MusicVolume(), 0.4f);

    // Y asks too, and the confirming press restarts the scene.
    Press(KeyCode::Escape);  // resume first
    ASSERT_FALSE(game.isPaused);
    Press(PadButton::Y);
    host_.Frames(40);
    ASSERT_EQ(SettledFocus(), "PositiveButton");
    const Ref<GameController> before(&game);
    Press(PadButton::A);
    host_.Frame();
    EXPECT_FALSE(before) << "the scene was not loaded afresh";
    EXPECT_TRUE(GameController::Instance);
}

}  // namespace
