// Screen and world conversions of the orthographic camera.
#include "platform/scene/camera.h"

#include "platform/scene/screen.h"

namespace {
// Falls back to a square view when the screen has no height, so nothing divides by zero.
float Aspect() {
    return Screen::height > 0 ? static_cast<float>(Screen::width) / Screen::height : 1.0f;
}
}  // namespace

float Camera::VisibleWidth() const {
    return 2 * orthographicSize * Aspect();
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector3 c = transform().position();
    // With orthographicSize 5 and a height of 500 pixels this is 10 / 500 = 0.02 units, used for x
    // as well.
    const float unitsPerPixel = Screen::height > 0 ? 2 * orthographicSize / Screen::height : 0;
    return {c.x + (screen.x - Screen::width * 0.5f) * unitsPerPixel,
            c.y + (screen.y - Screen::height * 0.5f) * unitsPerPixel, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 c = transform().position();
    // A size of zero puts every point at the screen's centre.
    const float pixelsPerUnit = orthographicSize > 0 ? Screen::height / (2 * orthographicSize) : 0;
    return {Screen::width * 0.5f + (world.x - c.x) * pixelsPerUnit,
            Screen::height * 0.5f + (world.y - c.y) * pixelsPerUnit, world.z};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    Vector3 origin = ScreenToWorldPoint(screen);
    // ScreenToWorldPoint passes screen.z through, so the camera's own depth replaces it.
    origin.z = transform().position().z;
    return Ray{origin, {0, 0, 1}};
}

void Camera::OnDestroy() {
    // A camera that woke later may have taken main_ over.
    if (main_.get() == this) main_ = nullptr;
}
