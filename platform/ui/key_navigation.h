// Playing without a pointer: the arrow keys and a game controller's d-pad move a visible
// focus ring between the controls a tap could reach now, Enter, Space or the controller's
// A press the one in the ring, and Escape or B goes back (the open panel's BackHandler).
// The event system runs this after the pointer in every frame. A press of the pointer
// hides the ring; the next key shows it again.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/input.h"
#include "platform/scene/object.h"
#include "platform/scene/screen.h"

class Graphic;
class Selectable;
class Sprite;

// Something that closes on Escape (or a controller's B): a panel, a sheet, a dialog.
// OnBack is asked from the front-most handler back (the canvas drawn last first, within
// it the object drawn on top), until one says it acted.
class BackHandler : public Component {
  public:
    virtual bool OnBack() = 0;
};

// The usual back handler: presses its button (a panel's close, a dialog's "No") while
// that button can be pressed.
class BackButton : public BackHandler {
  public:
    Ref<Selectable> button;
    bool OnBack() override;
};

// While one of these is active and TakesKeys() says so, the arrows, Enter, Space and
// Escape belong to the world (a play scene's dropper during a game): no ring, no
// navigation, no back.
class KeyTaker : public Component {
  public:
    virtual bool TakesKeys() const = 0;
};

// The ring itself: made on its own canvas over every other the first time a key moves
// the focus, kept over the focused control's rectangle every frame.
class FocusRing : public Component {
  public:
    // Pixels of screen between the control's edge and the ring's inner edge, at a canvas
    // scale of 1.
    static constexpr float kGap = 10;
    static constexpr int kSortingOrder = 32000;

    // The scene's ring, made if there is none yet.
    static FocusRing* Get();
    // The scene's ring if made, else null.
    static FocusRing* Find();

    // True while the keys drive the focus (the ring shows on the selected control).
    bool keyMode = false;
    // Where the last focused control was, for a move from nothing selected.
    Vector2 lastCenter{-1, -1};
    // The controls pressed by keys, the latest last: when what one opened closes, the
    // focus goes back to it.
    std::vector<Ref<Selectable>> openers;
    // Where the reachable controls were in the last frame the focus was looked for: the
    // focus lands only on one that has stopped moving (a sheet still sliding waits).
    std::vector<std::pair<Ref<Selectable>, Vector2>> seenAt;
    // What a tap could reach while the focus was last where it belonged: a control new
    // since then (the panel that just opened) takes the focus before the older ones.
    std::vector<Ref<Selectable>> knownBefore;
    Ref<Selectable> shownOn;  // the control the ring is drawn around (null: hidden)

    void Awake() override;
    void Update() override;

  private:
    Ref<Graphic> ring_;
};

namespace KeyNavigation {
// One frame of keys and controller buttons (after the pointer). A key the navigation used
// is taken out of this frame's input.
void Process();
// A pointer press: the ring hides until the next key.
void PointerPressed();

// What a key or a button asks of menus and panels (None for the rest).
NavAction ActionOf(KeyCode key);
NavAction ActionOf(PadButton button);

// Every control a tap could reach now: interactable, on screen, and the topmost thing
// under its centre (a control behind an open panel's backdrop is not).
std::vector<Selectable*> ReachableControls();
bool IsReachable(const Selectable* s);
// The control a move in that direction goes to from a point, among those given (null:
// none lies that way). Nearer along the direction wins; off to the side counts double.
Selectable* Neighbour(Vector2 from, NavAction direction, const std::vector<Selectable*>& among,
                      const Selectable* except);
// Where focus starts in a fresh panel: the highest control, the leftmost of equals.
Selectable* FirstOf(const std::vector<Selectable*>& among);
// True when a KeyTaker takes the keys now.
bool WorldTakesKeys();
// Asks the back handlers from the front: true when one acted.
bool GoBack();
// The ring's picture: a rounded outline that nine-slices to any size.
std::shared_ptr<Sprite> RingSprite();
}  // namespace KeyNavigation
