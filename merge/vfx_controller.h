// The effect templates of a play scene: a merge effect per tier, the overflow effect and
// the three power-up effects.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class VFXController : public Component {
  public:
    std::vector<Ref<GameObject>> mergeEffect;  // by tier index 0..7
    Ref<GameObject> GameFailEffect;
    Ref<GameObject> powerup1, powerup2, powerup3;

    static inline Ref<VFXController> Instance;

    // The effect of tier 1..7 for 4 … 256, slot 0 for 2 and any other value. A table too
    // short for the slot gives its last entry (with one warning); an empty one gives null.
    GameObject* GetMergeEffect(int value) const;
    static int MergeEffectIndex(int value);

    void Awake() override { Instance = this; }
};
