// Keeps a UI element over the screen's safe area (clear of a notch and home bar): put it on
// a full-screen child of a canvas and lay the screen's content out inside it.
#pragma once

#include "platform/screen.h"
#include "platform/ui/rect_transform.h"

class SafeAreaFitter : public Component {
  public:
    void Awake() override { Fit(); }
    void Update() override { Fit(); }

    void Fit() {
        RectTransform* rt = GetComponent<RectTransform>();
        if (!rt || Screen::width <= 0 || Screen::height <= 0) return;
        const Rect safe = Screen::safeArea();
        rt->anchorMin = {safe.x / Screen::width, safe.y / Screen::height};
        rt->anchorMax = {(safe.x + safe.width) / Screen::width,
                         (safe.y + safe.height) / Screen::height};
        rt->sizeDelta = {0, 0};
        rt->anchoredPosition = {0, 0};
    }
};
