// Draws a picture at its object's place in the world, tinted, in sorting order.
#pragma once

#include <memory>

#include "platform/base/color.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/component.h"

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    int sortingOrder = 0;
    bool flipX = false, flipY = false;

    // The drawn size in world units (sprite size times the object's world scale).
    Vector2 WorldSize() const;
};
