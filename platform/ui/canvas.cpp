// Canvas scaling from the reference resolution.
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/screen.h"
#include "platform/ui/event_system.h"

float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const float sw = Screen::width / referenceResolution.x;
    const float sh = Screen::height / referenceResolution.y;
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
