// The settings panel on the real scenes, driven with the pointer: its first look, the
// vibration switch and its two looks, the volume sliders that silence a channel at once and
// keep across a restart, and the language section on a play scene and on the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/main_menu_controller.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/ui_controller.h"
#include "localization/localization_manager.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/sound/audio.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

// Drives the panel inside a HeadlessHost, which stands in for the running game: Open loads a scene
// and presses its way to the panel, and the controller it returns is what the assertions read. Tap
// and Drag turn a path or a slider into pointer presses with frames between them, so a change
// passes through the real controls before a test looks at it. The results are then checked in the
// panel's looks, in the host's saved prefs and in the audio sources. The scenes must be registered
// before the first load, and the controller belongs to the loaded scene, so a test that loads
// another takes a new reference from Open.
class SettingsPanelTest : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite, because every test here loads its scene by
    // name and finds it through this registration.
    static void SetUpTestSuite() {
        RegisterPlayScenes();
        RegisterMainMenuScene();
    }
    // These are static values that outlive a scene, so they are set before any load. The score is
    // worked out from level 1, the same number LevelNumber gets, to keep the two in agreement.
    void SetUp() override {
        GameController::TargetName = "128";
        GameController::LevelNumber = 1;
        GameController::RequiredScore = GameController::RequiredScoreFor(1);
    }
    // The text language is static and would otherwise carry over: the Japanese and Korean tests
    // leave it changed, and the first-start test expects English.
    void TearDown() override { Text::SetLanguage("English"); }

    // Opens the scene and its settings panel (through the pause panel in a game).
    SettingsPanelController& Open(HeadlessHost& host, const std::string& scene) {
        host.LoadScene(scene);
        host.Frame();
        if (scene == "MainMenu") {
            Tap(host, "SafeArea/SettingsButton");
        } else {
            Tap(host, "SafeArea/PauseButton");
            // Tap reads a button's position once, just before pressing, so the pause card gets
            // half a second to settle before its button is aimed at.
            host.Seconds(0.5);
            Tap(host, "PausePanel/Card/SettingsButton");
        }
        host.Seconds(0.5);  // the card slides in
        auto* panel = FindObjectOfType<SettingsPanelController>();
        EXPECT_TRUE(panel && panel->settingsPanel && panel->settingsPanel->activeSelf());
        return *panel;
    }
    // Paths start below the Canvas of whichever scene is active at the call, so the same path can
    // reach a different object after another load.
    static GameObject* Find(const std::string& path) {
        return Engine::Get().ActiveScene().FindRoot("Canvas")->FindPath(path);
    }
    // Press and release are given a frame of their own, so the UI meets them as two separate
    // changes. ASSERT_NE leaves this helper but not the calling test, which goes on and fails at
    // its own checks.
    static void Tap(HeadlessHost& host, const std::string& path) {
        GameObject* control = Find(path);
        ASSERT_NE(control, nullptr) << path;
        host.Press(RectOf(control)->ScreenCenter());
        host.Frame();
        host.Release();
        host.Frame();
    }
    // The last part of the path is the button's object name, the English name of the language, and
    // not the native name that the section displays.
    static void TapLanguage(HeadlessHost& host, const std::string& language) {
        Tap(host, "SettingsPanel/Card/Languages/" + language);
    }
    // Drags a slider's knob from its middle to x (screen pixels) and lets go.
    static void Drag(HeadlessHost& host, const Ref<Slider>& slider, float toX) {
        // The rectangle is measured before the press and used for both points, so the drag is
        // level. toX may lie outside it, which is how a test pulls the knob past the end.
        const Rect r = RectOf(slider->gameObject())->ScreenRect();
        host.Press({r.x + r.width / 2, r.y + r.height / 2});
        host.Frame();
        host.Move({toX, r.y + r.height / 2});
        host.Frame();
        host.Release();
        host.Frame();
    }
    static bool OnLook(const SettingsPanelController& p) {
        const Image* face = p.vibrationButton->GetComponent<Image>();
        // The face decides the answer and the other parts must agree with it. A sprite that is
        // neither of the two counts as off here and then fails the next check, so a wrong picture
        // can't pass for the off look.
        const bool on = face->overrideSprite == p.vibrationButtonOn;
        EXPECT_EQ(face->overrideSprite, on ? p.vibrationButtonOn : p.vibrationButtonOff);
        EXPECT_EQ(p.vibrationHandleOn->activeSelf(), on);
        EXPECT_EQ(p.vibrationHandleOff->activeSelf(), !on);
        return on;
    }
    // The section shows the language at index: its flag, and the mark and full colour on
    // its button only.
    static void ExpectSection(const SettingsPanelController& p, const std::string& name,
                              size_t index) {
        EXPECT_EQ(p.languagesName->text, name);
        EXPECT_EQ(p.languagesImage->sprite, p.languagesSprite[index]);
        // The flags and the buttons share one order, so a single index picks both. The loop visits
        // all buttons, since a mark left behind on the previous language would be missed by
        // looking at the chosen one alone.
        for (size_t i = 0; i < p.languagesButtons.size(); ++i) {
            GameObject* b = p.languagesButtons[i]->gameObject();
            EXPECT_EQ(b->GetChild(0)->activeSelf(), i == index) << i;
            EXPECT_EQ(b->GetComponent<Image>()->color,
                      i == index ? SettingsPanelController::kCurrentLanguageTint : Color::White())
                << i;
        }
    }
};

TEST_F(SettingsPanelTest, AFirstStartShowsTheDefaults) {
    for (const char* scene : {"FreeMode", "TimeBased", "Levels", "MainMenu"}) {
        SCOPED_TRACE(scene);
        // A new host for each scene, so that nothing saved while one panel was open can reach the
        // next.
        HeadlessHost host;
        SettingsPanelController& p = Open(host, scene);
        EXPECT_TRUE(OnLook(p));
        EXPECT_FLOAT_EQ(p.music->value(), 1);
        EXPECT_FLOAT_EQ(p.sound->value(), 1);
        // Stops the test if a language lacks its button. ExpectSection loops over the buttons
        // there are and would not notice one missing.
        ASSERT_EQ(p.languagesButtons.size(), LocalizationManager::LanguageCodes.size());
        ExpectSection(p, "English", 0);
        // Opening writes nothing.
        EXPECT_FALSE(host.prefs().HasKey("Vibration"));
        EXPECT_FALSE(host.prefs().HasKey("SoundVolume"));
    }
}

TEST_F(SettingsPanelTest, TheSwitchFlipsTheSettingAndItsLook) {
    const auto folder = FreshTempFolder("settings_panel_trace");
    const auto trace = folder / "trace.jsonl";
    // The trace is opened before the switch is touched, so that both changes are written to it.
    ASSERT_TRUE(Trace::Open(trace.string()));
    HeadlessHost host;
    SettingsPanelController& p = Open(host, "FreeMode");
    // Reaching the panel has already pressed buttons that may click, so the count is taken here
    // and the two presses are measured against it.
    const int clicks = Audio::CountOneShots("click");
    Tap(host, "SettingsPanel/Card/VibrationRow/Switch");
    EXPECT_EQ(host.prefs().GetString("Vibration"), "false");
    EXPECT_FALSE(OnLook(p));
    EXPECT_FALSE(SavedPrefs::VibrationEnabled());
    Tap(host, "SettingsPanel/Card/VibrationRow/Switch");
    EXPECT_EQ(host.prefs().GetString("Vibration"), "true");
    EXPECT_TRUE(OnLook(p));
    EXPECT_EQ(Audio::CountOneShots("click"), clicks + 2);
    // Closed before the file is read back, so that the last lines are in it.
    Trace::Close();
    std::ifstream in(trace);
    std::vector<std::string> values;
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json e = nlohmann::json::parse(line);
        // The trace holds other events as well. The event is tested first because e is const, and
        // nlohmann's const operator[] must not be asked for a key that is absent; a line of
        // another kind may have no "key".
        if (e["event"] == "setting" && e["key"] == "Vibration") values.push_back(e["value"]);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"false", "true"}));
    std::filesystem::remove_all(folder);
}

TEST_F(SettingsPanelTest, OnlyExactlyTrueIsOn) {
    HeadlessHost host;
    // Stored before the scene loads, so the panel meets it as a saved value. The comparison
    // respects case: "TRUE" reads as off, and the first press therefore turns the setting on and
    // writes "true" in its exact form.
    host.prefs().SetString("Vibration", "TRUE");
    SettingsPanelController& p = Open(host, "Levels");
    EXPECT_FALSE(OnLook(p));
    Tap(host, "SettingsPanel/Card/VibrationRow/Switch");
    EXPECT_EQ(host.prefs().GetString("Vibration"), "true");
    EXPECT_TRUE(OnLook(p));
}

TEST_F(SettingsPanelTest, ASliderAtZeroSilencesItsChannelAtOnceAndARestartFindsZero) {
    const auto dir = FreshTempFolder("settings_panel_sliders");
    HeadlessHost::Options options;
    // Both hosts below use this folder. The inner scope destroys the first before the second is
    // made, which is what makes the second a restart with the saved files in place.
    options.dataDir = dir.string();
    {
        HeadlessHost host(options);
        SettingsPanelController& p = Open(host, "FreeMode");
        SFXController& sfx = *SFXController::Instance;
        // Each slider moves the volume it shows: `music` holds the effects.
        const Rect effects = RectOf(p.music->gameObject())->ScreenRect();
        // The target is 50 pixels left of the slider's edge, so the value has to be held at 0 and
        // not run below it.
        Drag(host, p.music, effects.x - 50);
        EXPECT_FLOAT_EQ(sfx.soundAudioSource->volume(), 0);
        // The fallback of -1 tells a stored 0 from a key that was never written.
        EXPECT_FLOAT_EQ(host.prefs().GetFloat("SoundVolume", -1), 0);
        EXPECT_FLOAT_EQ(sfx.musicAudioSource->volume(), 1);
        const Rect music = RectOf(p.sound->gameObject())->ScreenRect();
        // A quarter of the width from the left edge should give about 0.25; the checks allow 0.01
        // either way because the value comes from a pointer position.
        Drag(host, p.sound, music.x + music.width * 0.25f);
        EXPECT_NEAR(sfx.musicAudioSource->volume(), 0.25f, 0.01f);
        EXPECT_NEAR(host.prefs().GetFloat("MusicVolume", -1), 0.25f, 0.01f);
        EXPECT_NEAR(p.sound->value(), 0.25f, 0.01f);
        EXPECT_FLOAT_EQ(Time::timeScale, 0);  // the game stays paused under the panel
    }
    HeadlessHost host(options);
    SettingsPanelController& p = Open(host, "TimeBased");
    EXPECT_FLOAT_EQ(p.music->value(), 0);
    EXPECT_NEAR(p.sound->value(), 0.25f, 0.01f);
    // The slider showing 0 is not enough: the saved value must also have reached the audio source
    // in the new run.
    EXPECT_FLOAT_EQ(SFXController::Instance->soundAudioSource->volume(), 0);
    std::filesystem::remove_all(dir);
}

TEST_F(SettingsPanelTest, ALanguageButtonMovesTheSectionAndEveryLabel) {
    HeadlessHost host;
    SettingsPanelController& p = Open(host, "FreeMode");
    TapLanguage(host, "Japanese");
    ExpectSection(p, "日本語", 7);
    EXPECT_EQ(host.prefs().GetString("LANGUAGE"), "Japanese");
    // Name and index are stored separately, and both must change together: the section takes its
    // name from one and its flag from the other.
    EXPECT_EQ(host.prefs().GetInt("LANGUAGE_Index"), 7);
    // The pause panel lies beneath the settings and is translated too, although its own controls
    // were not used.
    EXPECT_EQ(Find("PausePanel/Card/Ribbon/Title")->GetComponent<Text>()->text, "一時停止中");
    EXPECT_EQ(Find("SettingsPanel/Card/Ribbon/Title")->GetComponent<Text>()->text, "設定");
    // The manager's own loads move it the same way; a name without a file keeps the labels.
    LocalizationManager::instance->LoadLocalizedText("Martian", 5);
    // With no native name to show, the section prints the name it was given, and the flag follows
    // the index passed with it.
    ExpectSection(p, "Martian", 5);
    EXPECT_EQ(Find("SettingsPanel/Card/Ribbon/Title")->GetComponent<Text>()->text, "設定");
}

TEST_F(SettingsPanelTest, TheMenusPanelFollowsALanguageLoadToo) {
    HeadlessHost host;
    SettingsPanelController& p = Open(host, "MainMenu");
    // Shows that no game is present, so the section has to change without a GameController to pass
    // the load on.
    ASSERT_FALSE(GameController::Instance);
    TapLanguage(host, "Korean");
    ExpectSection(p, "한국어", 1);
    EXPECT_EQ(Find("SafeArea/Modes/FreeModeButton/Caption")->GetComponent<Text>()->text,
              "자유 모드");
    Tap(host, "SettingsPanel/Card/CloseButton");
    EXPECT_FALSE(p.settingsPanel->activeSelf());
    EXPECT_EQ(Audio::CountOneShots("click_back"), 0);  // the menu has no sound controller
    // The menu's panel listens while it lives; once a game replaces the menu only the
    // play scene's panel follows, through the manager's own call.
    EXPECT_FALSE(LocalizationManager::instance->languageChanged.Empty());
    SettingsPanelController& play = Open(host, "FreeMode");
    EXPECT_TRUE(LocalizationManager::instance->languageChanged.Empty());
    // With no listener left, the section can follow this load only if the manager reaches the play
    // scene's panel directly.
    LocalizationManager::instance->LoadLocalizedText("Japanese", 7);
    ExpectSection(play, "日本語", 7);
}

TEST_F(SettingsPanelTest, AStoredIndexWithoutAFlagShowsTheFirstWithOneWarning) {
    // One past the last index, one below the first, and one far outside.
    for (int stored : {20, -1, 1000}) {
        SCOPED_TRACE(stored);
        SavedPrefs::ResetWarnings();
        HeadlessHost host;
        host.prefs().SetString("LANGUAGE", "Korean");
        host.prefs().SetInt("LANGUAGE_Index", stored);
        SettingsPanelController& p = Open(host, "FreeMode");
        // The name still comes from "LANGUAGE", so Korean is shown beside the first flag, and the
        // first button carries the mark.
        ExpectSection(p, "한국어", 0);
        // Reads the bad index a second time; the count below must still be 1.
        p.UpdateLanguage();
        EXPECT_EQ(
            Log::Count(LogLevel::Warning, "Saved \"LANGUAGE_Index\" is " + std::to_string(stored) +
                                              ", outside 0..19; using the first entry"),
            1);
    }
}

}  // namespace
