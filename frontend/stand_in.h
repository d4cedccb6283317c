// Shows one object while another is hidden: the HUD's best takes the place of the score
// label that a result panel hides after a new record, so the score box never stands empty.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

class StandIn : public Component {
  public:
    Ref<GameObject> watched;  // the object stood in for
    Ref<GameObject> standIn;  // shown exactly while watched is hidden

    void Start() override { Update(); }
    void Update() override {
        if (!watched || !standIn) return;
        const bool show = !watched->activeSelf();
        if (standIn->activeSelf() != show) standIn->SetActive(show);
    }
};
