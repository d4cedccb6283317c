// Asking for a name where there is nothing to load first, and changing it in the menu.
#include "frontend/player_name_controller.h"

#include "frontend/random_name_generator.h"
#include "platform/base/pref_store.h"
#include "platform/base/trace.h"
#include "prefs_sound/saved_prefs.h"

void PlayerNameController::Start() {
    ListenToSubmit();
    if (profile) return;  // the menu's: opened by a tap on the profile
    if (PlayerPrefs::HasKey(PrefKey::PlayerName)) {
        ProceedToNextScene();
        return;
    }
    AskForName();
}

void PlayerNameController::Open() {
    if (nameInputField) {
        nameInputField->SetText(PlayerPrefs::HasKey(PrefKey::PlayerName)
                                    ? SavedPrefs::PlayerName()
                                    : RandomNameGenerator::GenerateRandomName());
    }
    if (emptyNameLine) emptyNameLine->gameObject()->SetActive(false);
    if (confirmationText) confirmationText->gameObject()->SetActive(false);
    if (playerNamePanel) playerNamePanel->SetActive(true);
    Trace::Emit("namePanel", {{"shown", true}});
}

void PlayerNameController::ProceedToNextScene() {
    if (!profile) {
        PlayerNameStep::ProceedToNextScene();
        return;
    }
    // The menu stays: the panel has closed, and the profile shows the new name.
    if (confirmationText) confirmationText->gameObject()->SetActive(false);
    profile->Refresh();
    Trace::Emit("namePanel", {{"shown", false}});
}
