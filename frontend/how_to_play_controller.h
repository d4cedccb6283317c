// The how-to-play panel: the merge, the line, the stock and the modes in a few lines each.
// The menu opens it from its button; a play scene opens it by itself at the start of the
// player's first game started from the menu, with the game's clock held until it closes. Once
// closed, wherever it was opened, the rules count as read and no game opens them by itself again.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class HowToPlayController : public Component {
  public:
    // The panel's root (hidden until opened).
    Ref<GameObject> panel;
    // Set on the play scenes: the first game opens the panel at its start.
    bool openOnFirstGame = false;
    // Raised by the menu as it starts a game while the rules are unread; the next play
    // scene opens them and lowers it. (A scene started by itself, from the command line
    // or a test, plays at once.)
    static inline bool rulesBeforeNextGame = false;
    static void OfferBeforeNextGame();

    void Open();
    void Close();
    bool IsOpen() const;

    void Start() override;

  private:
    bool holdsClock_ = false;  // opened by the first game, which waits for it
    float heldScale_ = 1;
};
