// Keeps a world object over a UI rectangle: centred on it and scaled so its picture covers
// the rectangle's height, in every frame and on every screen shape. A layout can so put a
// world decoration (one with a 3D collider that answers taps) where its UI places it.
#pragma once

#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"

class FollowRect : public Component {
  public:
    Ref<RectTransform> target;

    void Start() override { Follow(); }
    void Update() override { Follow(); }
    // Places the object now (no camera, sprite or target: nothing changes).
    void Follow();
};
