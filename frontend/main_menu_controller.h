// The main menu: the mode buttons, the level grid and the candy-pack grid on two panels
// that slide in from below over a dimming backdrop, and the values the play scenes read:
// the pack picked here and the unlocked levels.
#pragma once

#include "platform/base/vector.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

class MainMenuController : public Component {
  public:
    // The pack picked in the menu during this run (1-based), -1 until a pack button is
    // pressed. Never reset after the program starts.
    static inline int candiesIndex = -1;
    // The tint of the picked pack's card (its siblings are left white): the pale card
    // turns the mint of the game's palette.
    static constexpr Color kPickedTint = Color::FromHex(0x9FE3CF);

    Ref<RectTransform> LevelsPanel;
    Ref<RectTransform> CandiesPanel;
    // The leaderboard sheet, made only when a leaderboard address is set.
    Ref<RectTransform> BoardPanel;
    // Its children, in order, are the buttons of levels 1, 2, 3, …
    Ref<GameObject> LevelsContainer;
    Ref<GameObject> CandiesContainer;  // the pack buttons' parent (for the layout)
    // The backdrop behind the panels; its object carries the button that closes them.
    Ref<Image> BG;
    // The title's candy, a world object in front of the backdrop: dimmed with it.
    Ref<SpriteRenderer> titleCandy;
    // Where a panel shows and where it hides, far below. One pair for both panels: start-up
    // measures the level panel and then the pack panel, so both end at the pack panel's.
    Vector3 UpperPos;
    Vector3 LowerPos;

    // "MaxUnlockLevels", read and written on every access (1 when missing).
    static int MaxUnlockLevels();
    static void SetMaxUnlockLevels(int levels);

    void OnFreeMode();
    void OnTimeBased();
    // Plays the level written on the pressed (selected) level button.
    void OnLevels();
    // Marks the pressed pack button, its siblings white, picks its pack and saves it at
    // once, so the next launch plays it even when no game starts in this one.
    void OnCandies();
    void ShowAllLevels();
    void HideAllLevels();
    // Slides the pack sheet in with the pack in use marked.
    void ShowAllCandies();
    void HideAllCandies();
    // Slides the leaderboard sheet in and asks for the board its tabs show.
    void ShowBoard();
    void HideBoard();
    // The backdrop's press: slides out whichever panel is not down at LowerPos.
    void HideOpenPanel();

    // Both panels measured and sent below the screen, the level buttons numbered and the
    // unlocked ones made pressable.
    void Start() override;
    // The up arrow slides the level panel in, the down arrow out.
    void Update() override;

  private:
    void MarkPack(int pack);  // 1-based; the others white
    void SlideIn(RectTransform* panel, const char* name);
    void SlideOut(RectTransform* panel, const char* name);
    void MeasureAndHide(RectTransform* panel);
};
