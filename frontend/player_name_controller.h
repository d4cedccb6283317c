// The name step alone, for a scene that has no loading bar: goes on at once when a name is
// saved, otherwise asks for one (see PlayerNameStep). Given the profile it belongs to (the
// main menu's), it changes a saved name instead: it waits for Open, a tap on the profile,
// and once the new name is stored the panel closes and the profile shows it.
#pragma once

#include "frontend/player_name_step.h"
#include "frontend/profile_badge.h"

class PlayerNameController : public PlayerNameStep {
  public:
    Ref<ProfileBadge> profile;

    // The panel with the saved name in the field (a proposed one when none is saved).
    void Open();
    void Start() override;

  protected:
    void ProceedToNextScene() override;
};
