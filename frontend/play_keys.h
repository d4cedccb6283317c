// A play scene's keys and game controller while a game runs: the player's keys
// (frontend/key_bindings.h; by default Left and Right, or A and D, move the held candy,
// Space, Enter or Down drop it, P pauses, 1, 2 and 3 open the power-ups' cards), Escape
// always pauses too; the controller's d-pad moves, A or d-pad down drops, Start or B pause.
// R (Y) asks whether to restart, M (Back) mutes. While a panel is open the keys are the
// panels' (the focus ring); the pause key and Start still resume from the pause panel and M
// still mutes.
#pragma once

#include "platform/scene/object.h"
#include "platform/ui/key_navigation.h"

class EmitterController;
class GameController;
class SettingsPanelController;

class PlayKeys : public KeyTaker {
  public:
    Ref<EmitterController> emitter;
    Ref<GameController> game;
    Ref<SettingsPanelController> settings;  // shows the volumes a mute changed

    // The game runs and no panel lies over the jar.
    bool TakesKeys() const override;
    void Update() override;

    // Both volumes to nothing, or back to what they were (full when that is not known).
    void ToggleMute();
    void AskRestart();

  private:
    float soundBeforeMute_ = 1, musicBeforeMute_ = 1;
};
