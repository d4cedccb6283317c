// The board power-ups: remove one candy ("any"), double one candy ("bigger") and clear the
// smallest kind ("small"). The first two are pick modes: the dropper rests and every candy
// that can be picked shows its highlight until the player taps one.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class ContainerController : public Component {
  public:
    Ref<GameObject> AllActiveCircles;  // the board's candies
    Ref<GameObject> pickHint;          // optional "Tap a candy" label, shown during a pick mode
    bool DuringAny = false;
    bool DuringBigger = false;

    // Enter a pick mode when the board holds a candy and that mode is not on already.
    void OnAny();
    void OnBigger();
    void OnAnyAdSuccess();
    void OnBiggerAdSuccess();
    // Leave a pick mode. The dropper wakes (and the highlights go) only once no pick mode
    // is left on.
    void OnAnyComplete();
    // Doubles the candy: size, mass and picture at once, its label counting up over 0.1 s;
    // its name (its value) changes when the count ends. Scores nothing.
    void OnBiggerComplete(GameObject* candy);
    // Removes every 2 on the board; when there is none every 4, else every 8.
    void OnSmall();
    void OnSmallComplete();

    void Update() override;

  private:
    // The candy under the released pointer when it may be picked (playing a recording
    // back: the one it picked for that power-up in this frame), else null.
    GameObject* PickedCandy(int powerUp) const;
    GameObject* Pickable(GameObject* candy) const;
    void RecordPick(int powerUp, const GameObject* candy) const;
    void EnterPickMode();
    void LeavePickMode();
    void ShowMarkers(bool on);
};
