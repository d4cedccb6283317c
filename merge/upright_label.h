// Keeps a candy's value label upright while the candy rolls, so the number stays readable.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class UprightLabel : public Component {
  public:
    void Update() override {
        if (GameObject* p = gameObject()->parent())
            transform().localRotation = -p->transform.rotation();
    }
};
