// Stretches and places a world picture over the screen's safe area (the background), and
// fits it again in the first frame that finds the screen, the safe area or the camera's
// view changed.
#pragma once

#include "platform/base/vector.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/screen.h"

class SafeAreaSprite : public Component {
  public:
    Vector2 positionOffset;  // world units added to the fitted place
    float xSizeOffset = 1;   // factors on the fitted scale; 1 covers the safe area exactly
    float ySizeOffset = 1;

    void Awake() override;
    void Update() override;
    void Fit();

  private:
    bool CameraChanged() const;
    void RememberCamera();

    Ref<SpriteRenderer> sprite_;
    ScreenChange screen_;
    // The fit also depends on the camera, which may be framed after this woke up.
    float lastOrthographicSize = 0;
    Vector3 lastCameraPosition;
};
