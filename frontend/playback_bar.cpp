// Watching a recording: the playback bar.
#include "frontend/playback_bar.h"

#include "platform/base/trace.h"
#include "platform/scene/engine.h"
#include "prefs_sound/sfx_controller.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"

namespace {
void Click() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
}
}  // namespace

void PlaybackBar::Start() {
    const bool watching = GameRecorder::Replaying();
    if (bar) bar->SetActive(watching);
    // The player's own controls are hidden when a recording is watched, but never switched on
    // here, so in normal play they keep the state the layout gave them.
    if (playerBar && watching) playerBar->SetActive(false);
    Refresh();
}

void PlaybackBar::OnDestroy() {
    // The next scene plays at its own pace.
    Engine::Get().framesPerDraw = 1;
}

void PlaybackBar::TogglePause() {
    GameRecorder* recorder = GameRecorder::Instance.get();
    // Also ignored during a skip, so a hold cannot be set again after SkipToEnd has released it.
    if (!GameRecorder::PlaybackRunning() || skipping_) return;
    Click();
    const bool hold = !recorder->Held();
    recorder->SetHeld(hold);
    Trace::Emit("replay",
                {{"state", hold ? "held" : "playing"}, {"frame", recorder->FrameNumber()}});
    Refresh();
}

void PlaybackBar::NextSpeed() {
    if (!GameRecorder::PlaybackRunning() || skipping_) return;
    Click();
    speed_ = speed_ >= 4 ? 1 : speed_ * 2;
    Engine::Get().framesPerDraw = speed_;
    Trace::Emit("replay", {{"state", "speed"}, {"speed", speed_}});
    Refresh();
}

void PlaybackBar::SkipToEnd() {
    GameRecorder* recorder = GameRecorder::Instance.get();
    if (!GameRecorder::PlaybackRunning() || skipping_) return;
    Click();
    // Stays set until Update sees the playback end; meanwhile TogglePause, NextSpeed and a second
    // skip return early, and Refresh hides the controls.
    skipping_ = true;
    // A skip may start from a held playback, and TogglePause no longer answers once skipping_ is
    // set, so the hold is released here.
    recorder->SetHeld(false);
    Engine::Get().framesPerDraw = kSkipFramesPerDraw;
    Trace::Emit("replay", {{"state", "skipping"}, {"frame", recorder->FrameNumber()}});
    Refresh();
}

// Has no guard, unlike the other buttons: it works while held, while skipping and after the end.
void PlaybackBar::Leave() {
    Click();
    Trace::Emit("replay", {{"state", "left"}});
    Engine::Get().framesPerDraw = 1;
    if (GameController::Instance)
        GameController::Instance->OnMainMenu();
    else
        SceneManager::LoadScene(SceneName::MainMenu);
}

void PlaybackBar::Update() {
    if (!GameRecorder::Replaying()) return;
    // ended_ makes this a one-time step; from then on it keeps the controls hidden, though
    // skipping_ is cleared.
    if (!ended_ && !GameRecorder::PlaybackRunning()) {
        // The end: the result panel comes at the game's own pace.
        ended_ = true;
        skipping_ = false;
        Engine::Get().framesPerDraw = 1;
        Refresh();
    }
    if (progressFill && GameRecorder::Instance) {
        const float done = ended_ ? 1.0f : GameRecorder::Instance->Progress();
        // The width grows with the playback and the position is half that width, so with a centred
        // pivot the left edge stays put. For a progressWidth of 400 and a quarter done, the fill
        // is 100 wide and sits at x 50.
        progressFill->sizeDelta.x = progressWidth * done;
        progressFill->SetAnchoredPosition({progressWidth * done / 2, 0});
    }
}

void PlaybackBar::Refresh() {
    const GameRecorder* recorder = GameRecorder::Instance.get();
    if (controls) controls->SetActive(!ended_ && !skipping_);
    if (pauseIcon) {
        // With no recorder this counts as not held, and the pause icon shows.
        const bool held = recorder && recorder->Held();
        pauseIcon->sprite = held ? playSprite : pauseSprite;
    }
    if (speedLabel) speedLabel->text = std::to_string(speed_) + "x";
}
