// On a result card: shows its "played with assists" line each time the card shows, when an
// assist that changes winning or losing is on.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "prefs_sound/saved_prefs.h"

class AssistsMark : public Component {
  public:
    Ref<GameObject> mark;
    void OnEnable() override {
        if (mark) mark->SetActive(SavedPrefs::AnyAssistOn());
    }
};
