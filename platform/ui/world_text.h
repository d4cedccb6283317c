// Text drawn in the world at its object's place (the value printed on a candy): sized in
// world units, scaled and sorted with the sprites.
#pragma once

#include <string>

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

class WorldText : public Component {
  public:
    std::string text;
    float fontSize = 0.5f;  // em size in world units at scale 1
    Vector2 boxSize{2, 1};  // the layout box in world units at scale 1, centred on the object
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;
    bool richText = false;
    float outlineWidth = 0;  // world units at scale 1
    Color outlineColor = Color::FromHex(0x3A2A20);
    int sortingOrder = 0;  // among the world's sprites
};
