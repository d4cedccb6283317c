// Turns one image grey when it starts (the candies of locked levels): every pixel becomes
// 0.3 R + 0.59 G + 0.11 B in all three colours, its alpha kept.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/image.h"

class GrayscaleImage : public Component {
  public:
    Ref<Image> image;

    // Unset, or showing no picture: nothing happens.
    void Start() override;
    // Loaded in the background, the picture is read ahead on a worker.
    void Prepare(Preparation& work) override;
};

// The grey copy of a picture's pixels (0xRRGGBBAA, as PixelImage keeps them).
PixelImage GrayscaleOf(const PixelImage& source);
