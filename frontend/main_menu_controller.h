// The main menu: mode buttons, the level row (unlocked levels only) and the pack choice.
// Also the values the game scenes read: the pack picked here and the unlocked levels.
#pragma once

#include "platform/component.h"
#include "platform/game_object.h"

class MainMenuController : public Component {
public:
    // The parent of the level buttons; button i plays level i + 1.
    Ref<GameObject> levelButtons;

    // The pack number picked in the menu (1-based), -1 until a pack button is pressed.
    static inline int candiesIndex = -1;

    // "MaxUnlockLevels", read and written on every access.
    static int MaxUnlockLevels();
    static void SetMaxUnlockLevels(int levels);

    void OnFreeMode();
    void OnTimeBased();
    // Plays the level written on the pressed (selected) level button.
    void OnLevels();
    // Marks the pressed pack button and remembers its pack for the next game.
    void OnCandies();

    void Start() override;
};
