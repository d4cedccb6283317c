// The orthographic camera: what part of the world the screen shows, and conversions
// between screen pixels (origin bottom left) and world units.
#pragma once

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/scene/component.h"

class Camera : public Component {
  public:
    float orthographicSize = 5;  // half the visible height in world units
    Color backgroundColor = Color::FromHex(0xFDF1E4);

    // The camera the game sees through: the most recent one awake in the scene.
    static Camera* main() { return main_.get(); }

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the camera's plane through a screen point, along the camera's view
    // (+z: the camera stands in front of the world and looks into it).
    Ray ScreenPointToRay(Vector3 screen) const;
    float VisibleWidth() const;

    void Awake() override { main_ = this; }
    void OnDestroy() override;

  private:
    static inline Ref<Camera> main_;
};
