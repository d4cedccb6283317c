// Answers a tap on its object in the world: a press that the camera's ray through the
// pointer sends into this object's 3D collider writes "Custom Button Clicked!".
#pragma once

#include "platform/scene/camera.h"
#include "platform/scene/component.h"

class CustomButton : public Component {
  public:
    Ref<Camera> mainCamera;  // the camera the taps are seen through

    void Update() override;
};
