// A UI picture: a sprite (or a plain colour rectangle without one), tinted, nine-sliced
// when the sprite has a border, optionally filled part way for progress bars.
#pragma once

#include <memory>

#include "platform/graphics/sprite.h"
#include "platform/ui/graphic.h"

enum class ImageType { Simple, Sliced, Filled };

class Image : public Graphic {
  public:
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Sprite> overrideSprite;  // shown instead of sprite while set
    bool preserveAspect = false;             // fit the picture inside the rect, centred
    // Cover the whole rect with the picture at its own aspect, centred; what reaches past
    // the rect is drawn too (a backdrop's edges go off screen on a wider or taller one).
    bool cover = false;
    // Simple draws sliced anyway when the sprite has a border; Filled shows the left
    // fillAmount part of the picture (horizontal fill from the left).
    ImageType type = ImageType::Simple;
    float fillAmount = 1;
    // Canvas units per picture pixel of the sliced border (bigger corners above 1).
    float borderScale = 1;

    const std::shared_ptr<Sprite>& activeSprite() const {
        return overrideSprite ? overrideSprite : sprite;
    }
};
