// The drop guide: a column of dashes that flows steadily downwards and wraps to the top.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class LineTexture : public Component {
  public:
    Ref<GameObject> dashPrefab;
    float spawnHeight = 5;  // world y where dashes start and return to
    float endHeight = -5;   // world y below which a dash goes back up
    float speed = 2;        // world units per second
    float dashSpacing = 1;
    std::vector<Ref<GameObject>> dashes;

    void Start() override;
    void FixedUpdate() override;
};
