// The name step alone, for a scene that has no loading bar: goes on at once when a name is
// saved, otherwise asks for one (see PlayerNameStep).
#pragma once

#include "frontend/player_name_step.h"

class PlayerNameController : public PlayerNameStep {
  public:
    void Start() override;
};
