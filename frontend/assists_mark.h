// On a result card: shows its "played with assists" line each time the card shows, when the
// game (or the recording played back) had an assist on that changes winning or losing.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "rules/game_recorder.h"

class AssistsMark : public Component {
  public:
    Ref<GameObject> mark;
    void OnEnable() override {
        if (mark) mark->SetActive(!GameRecorder::AssistsInForce().empty());
    }
};
