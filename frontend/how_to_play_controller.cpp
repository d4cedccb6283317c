// Opening and closing the how-to-play panel, and the first game's wait for it.
#include "frontend/how_to_play_controller.h"

#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "prefs_sound/saved_prefs.h"
#include "prefs_sound/sfx_controller.h"

void HowToPlayController::OfferBeforeNextGame() {
    rulesBeforeNextGame = !SavedPrefs::HowToPlaySeen();
}

void HowToPlayController::Start() {
    if (!openOnFirstGame || !rulesBeforeNextGame) return;
    rulesBeforeNextGame = false;
    if (SavedPrefs::HowToPlaySeen() || !panel) return;
    // The first game waits for the player to read the rules: its clock stands still (the
    // time challenge's countdown too) and the dropper takes no key while the panel is up.
    heldScale_ = Time::timeScale;
    Time::timeScale = 0;
    holdsClock_ = true;
    panel->SetActive(true);
    Trace::Emit("howToPlay", {{"open", true}, {"firstGame", true}});
}

void HowToPlayController::Open() {
    if (!panel || panel->activeSelf()) return;
    if (SFXController::Instance) SFXController::Instance->PlayClick();
    panel->SetActive(true);
    Trace::Emit("howToPlay", {{"open", true}, {"firstGame", false}});
}

void HowToPlayController::Close() {
    if (!panel || !panel->activeSelf()) return;
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    panel->SetActive(false);
    const bool firstGame = holdsClock_;
    if (holdsClock_) {
        Time::timeScale = heldScale_;
        holdsClock_ = false;
    }
    // Read once, from the menu or the first game, the rules do not open by themselves again.
    SavedPrefs::SetHowToPlaySeen();
    Trace::Emit("howToPlay", {{"open", false}, {"firstGame", firstGame}});
}

bool HowToPlayController::IsOpen() const {
    return panel && panel->activeSelf();
}
