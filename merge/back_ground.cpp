// The background's colour of the day.
#include "merge/back_ground.h"

#include "platform/base/random.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/game_object.h"

// Without a sprite renderer or with an empty list the picture keeps its colour, and no random
// number is drawn.
void BackGround::Start() {
    auto* picture = GetComponent<SpriteRenderer>();
    if (!picture || colors.empty()) return;
    picture->color =
        colors[Random::Of(RandomPurpose::Effects).Range(0, static_cast<int>(colors.size()))];
}
