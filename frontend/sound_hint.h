// The first screens' word that sound starts at the first tap (the loading screen and the
// menu): browsers keep a page silent until the player's first click, tap or key press. The
// label this sits on shows only while that hold lasts, so it never shows on the desktop.
#pragma once

#include "platform/scene/component.h"

class SoundHint : public Component {
  public:
    void Start() override;
    void Update() override;
};
