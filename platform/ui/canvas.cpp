// Canvas scaling from the reference resolution.
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/screen.h"
#include "platform/ui/event_system.h"

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Measured against the safe area, so a layout that keeps to it has its whole
    // reference rectangle clear of a notch and a home bar.
    const Rect safe = Screen::safeArea();
    const float sw = safe.width / referenceResolution.x;
    const float sh = safe.height / referenceResolution.y;
    if (sw <= 0 || sh <= 0) return 1;
    if (scaleMode == CanvasScaleMode::Expand) return std::min(sw, sh);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp(std::log(sw) * (1 - m) + std::log(sh) * m);
}

Vector2 Canvas::size() const {
    const float s = scaleFactor();
    return {Screen::width / s, Screen::height / s};
}

void Canvas::Awake() {
    EventSystem::Install();
}
