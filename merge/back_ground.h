// Tints a background picture with a colour drawn at random from a list, so that games do
// not all look alike.
#pragma once

#include <vector>

#include "platform/base/color.h"
#include "platform/scene/component.h"

class BackGround : public Component {
  public:
    std::vector<Color> colors;  // at least one

    void Start() override;
};
