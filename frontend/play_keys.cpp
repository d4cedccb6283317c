// Keys and controller buttons of a running game.
#include "frontend/play_keys.h"

#include "ads/ads_manager.h"
#include "ads/dialog_box.h"
#include "frontend/key_bindings.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/camera.h"
#include "platform/scene/input.h"
#include "platform/ui/event_system.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"

namespace {
bool KeyOrButton(std::initializer_list<KeyCode> keys, std::initializer_list<PadButton> buttons) {
    for (KeyCode k : keys)
        if (Input::GetKeyDown(k)) return true;
    for (PadButton b : buttons)
        if (Input::GetButtonDown(b)) return true;
    return false;
}
}  // namespace

bool PlayKeys::TakesKeys() const {
    if (!game || !emitter || game->isPaused || GameController::IsGameOver()) return false;
    if (Time::timeScale <= 0) return false;
    // A panel over the board (a power-up's card, a dialog) has the keys.
    const Camera* cam = Camera::main();
    if (!cam) return false;
    const Vector3 at = emitter->transform().position();
    const Vector2 screen = cam->WorldToScreenPoint(Vector3(at.x, at.y - 3, 0)).xy();
    return EventSystem::RaycastGraphic(screen) == nullptr;
}

void PlayKeys::Update() {
    if (!game || !emitter) return;
    // Every action below starts from a key or button down (or a held move key's repeat)
    // this frame; without one there is nothing to do, and the ray that asks whether a
    // panel has the keys is spared.
    if (Input::keysDown().empty() && Input::keysRepeated().empty() && Input::buttonsDown().empty())
        return;
    if (KeyOrButton({KeyCode::M}, {PadButton::Back})) ToggleMute();
    const bool pause = KeyBindings::Pressed(PlayAction::Pause);
    if (!TakesKeys()) {
        // From the pause panel itself (nothing opened over it), the pause key and Start
        // resume.
        if (game->isPaused && game->pausePanel && (pause || KeyOrButton({}, {PadButton::Start}))) {
            if (auto* back = game->pausePanel->GetComponent<BackButton>()) back->OnBack();
        }
        return;
    }
    if (pause || KeyOrButton({KeyCode::Escape}, {PadButton::Start, PadButton::B})) {
        game->PauseGame();
        return;
    }
    if (KeyOrButton({KeyCode::R}, {PadButton::Y})) {
        AskRestart();
        return;
    }
    // A power-up's key opens its card, as a tap on its button does (a recording played back
    // has no buttons to tap).
    if (!GameRecorder::Replaying() && game->uiController) {
        const PlayAction powerUps[] = {PlayAction::PowerUp1, PlayAction::PowerUp2,
                                       PlayAction::PowerUp3};
        for (int i = 0; i < 3; ++i) {
            if (KeyBindings::Pressed(powerUps[i])) {
                game->uiController->ShowPowerUpPanel(i + 1);
                return;
            }
        }
    }
    const bool left =
        KeyBindings::Pressed(PlayAction::MoveLeft) || KeyOrButton({}, {PadButton::DpadLeft});
    const bool right =
        KeyBindings::Pressed(PlayAction::MoveRight) || KeyOrButton({}, {PadButton::DpadRight});
    if (left != right) emitter->NudgeHeld(right ? 1 : -1);
    if (KeyBindings::Pressed(PlayAction::Drop) ||
        KeyOrButton({}, {PadButton::A, PadButton::DpadDown}))
        emitter->DropHeld();
}

void PlayKeys::ToggleMute() {
    const float sound = SavedPrefs::SoundVolume(), music = SavedPrefs::MusicVolume();
    const bool mute = sound > 0 || music > 0;
    if (mute) {
        soundBeforeMute_ = sound;
        musicBeforeMute_ = music;
    }
    const float toSound = mute ? 0 : (soundBeforeMute_ > 0 ? soundBeforeMute_ : 1);
    const float toMusic = mute ? 0 : (musicBeforeMute_ > 0 ? musicBeforeMute_ : 1);
    if (settings) {
        settings->AdjustSoundVolume(toSound);
        settings->AdjustMusicVolume(toMusic);
        settings->UpdateSoundVolumes();
    } else {
        SavedPrefs::SetSoundVolume(toSound);
        SavedPrefs::SetMusicVolume(toMusic);
    }
    Trace::Emit("mute", {{"muted", mute}});
}

void PlayKeys::AskRestart() {
    game->PauseGame();
    AdsManager* ads = AdsManager::Instance.get();
    DialogBox* box = ads ? ads->ShowDialogBox(DialogBox::kRestart, "dialog.restart.heading",
                                              "dialog.restart.description", "pause.restart",
                                              "dialog.restart.keep", nullptr)
                         : nullptr;
    if (!box) return;
    Ref<GameController> g = game;
    box->onPositive.AddListener([g] {
        if (g) g->OnRestart();
    });
}
