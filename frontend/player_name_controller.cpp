// Asking for a name where there is nothing to load first.
#include "frontend/player_name_controller.h"

#include "platform/base/pref_store.h"
#include "prefs_sound/saved_prefs.h"

void PlayerNameController::Start() {
    ListenToSubmit();
    if (PlayerPrefs::HasKey(PrefKey::PlayerName)) {
        ProceedToNextScene();
        return;
    }
    AskForName();
}
