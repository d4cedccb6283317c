// Sprite bounds in the world.
#include "platform/graphics/sprite_renderer.h"

#include <cmath>

// Multiplies the sprite's size by the world scale without its sign; no sprite gives zero.
Vector2 SpriteRenderer::WorldSize() const {
    if (!sprite) return {0, 0};
    const Vector3 s = transform().lossyScale();
    return {sprite->size.x * std::fabs(s.x), sprite->size.y * std::fabs(s.y)};
}
