// Frames the container: the camera's zoom makes the container span 1/1.1 of the screen
// width, whatever the screen's shape.
#pragma once

#include "platform/component.h"
#include "platform/sprite_renderer.h"

class Initializor : public Component {
public:
    Ref<SpriteRenderer> Container;  // its horizontal local scale is the container's width

    // Half the visible height that shows a container s wide on a W × H screen.
    static float OrthographicSizeFor(float s, float screenW, float screenH) {
        return (s + s / 10) * (screenH / screenW) * 0.5f;
    }

    void Awake() override;
};
