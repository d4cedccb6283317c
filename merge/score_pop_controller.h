// The score pop of a merge: "+N" rises from the merge point and fades, so every merge that
// scores shows what it brought.
#pragma once

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class ScorePopController : public Component {
  public:
    Ref<GameObject> popPrefab;  // an inactive world text, cloned for each pop
    float rise = 1.1f;          // world units travelled upwards
    float duration = 0.9f;      // seconds of game time until it has faded away

    // The first live one of the scene; merges pop their points only when it exists.
    static inline Ref<ScorePopController> Instance;

    void Spawn(Vector3 worldPosition, int points);

    void Awake() override {
        if (!Instance) Instance = this;
    }
};
