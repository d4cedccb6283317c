// The menu's saved progress.
#include "frontend/main_menu_controller.h"

#include "prefs_sound/saved_prefs.h"

int MainMenuController::MaxUnlockLevels() { return SavedPrefs::MaxUnlockLevels(); }
void MainMenuController::SetMaxUnlockLevels(int levels) { SavedPrefs::SetMaxUnlockLevels(levels); }
