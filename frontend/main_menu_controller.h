// The main menu's values that the game scenes read: the pack picked in the menu and
// the number of unlocked stage levels.
#pragma once

#include "platform/component.h"

class MainMenuController : public Component {
public:
    // The pack number picked in the menu (1-based), -1 until a pack button is pressed.
    static inline int candiesIndex = -1;

    // "MaxUnlockLevels", read and written on every access.
    static int MaxUnlockLevels();
    static void SetMaxUnlockLevels(int levels);
};
