// Frames the board. The camera's zoom makes the container span 1/1.1 of the screen's width,
// as long as the board's whole height then shows; on a screen wider than that (a tablet, a
// landscape monitor) the board's height is fitted instead, so the jar, the dropper and the
// HUD rows are always whole. The frame sits in the middle of the safe area and follows
// every change of the screen's size or safe area (a resized window, a turned phone).
#pragma once

#include "platform/base/vector.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/screen.h"

class Initializor : public Component {
  public:
    Ref<SpriteRenderer> Container;  // its horizontal local scale is the container's width
    // The height the board needs in world units (the jar, the dropper above it and the room
    // of the HUD rows), centred where the layout put the camera; 0 fits the width alone.
    float boardHeight = 0;
    // With the HUD beside the board (HudLayout::Beside: a safe area much wider than tall),
    // the height to show instead, without the HUD's rows, and its middle from the layout's
    // camera place; 0 keeps boardHeight on every screen.
    float besideBoardHeight = 0;
    float besideCentreY = 0;

    // Half the visible height that shows a container s wide on a W × H screen.
    static float OrthographicSizeFor(float s, float screenW, float screenH) {
        return (s + s / 10) * (screenH / screenW) * 0.5f;
    }

    struct Fit {
        float orthographicSize = 0;
        Vector2 cameraOffset;   // world units from the layout's camera place
        bool byHeight = false;  // the board's height, not the container's width, decided
    };
    // The camera that shows a container s wide and a board boardHeight tall whole in the safe
    // area of a screen, with the board's middle on the safe area's middle. With the whole
    // screen safe and the height to spare, this is the width fit above.
    static Fit FitFor(float s, float boardHeight, Vector2 screen, Rect safeArea);

    void Awake() override;
    void Update() override;

  private:
    void FitCamera();
    Vector3 cameraHome_;
    bool haveHome_ = false;
    ScreenChange screen_;
};
