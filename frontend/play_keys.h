// A play scene's keys and game controller while a game runs: left and right (A and D, the
// d-pad) move the held candy, Space, Enter, Down (the controller's A or d-pad down) drop
// it, P or Escape (Start, B) pause, R (Y) asks whether to restart, M (Back) mutes. While
// a panel is open the keys are the panels' (the focus ring); P and Start still resume
// from the pause panel and M still mutes.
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
