// Fits a UI rectangle to the screen's safe area (clear of a notch and a home bar), once,
// before its first frame. The rectangle is a child of a canvas's root (which covers the
// screen), and the screen's content is laid out inside it.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/screen.h"
#include "platform/ui/rect_transform.h"

class SafeAreaHandler : public Component {
  public:
    Ref<RectTransform> uiImage;  // the rectangle to fit
    // Off, the fit is made once and later changes of the screen are not followed. The
    // desktop window can be resized under a simulated notch, so the layouts turn it on:
    // every frame that finds the screen or the safe area changed fits again.
    bool followScreenChanges = false;

    void Start() override;
    void Update() override;
    void Fit();

  private:
    ScreenChange screen_;
};
