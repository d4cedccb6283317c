// The drawing surface in pixels and the part of it that no notch or rounded corner
// covers (the whole surface on the desktop unless a notch is simulated).
#pragma once

#include <algorithm>

#include "platform/base/vector.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // origin bottom left
    bool operator==(const Rect&) const = default;
};

struct ScreenInsets {
    int top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const ScreenInsets&) const = default;
};

class Screen {
  public:
    static inline int width = 1080;
    static inline int height = 1920;
    // Pixels kept clear at the top and bottom to simulate a phone's notch and home bar.
    static inline int simulatedNotchTop = 0;
    static inline int simulatedNotchBottom = 0;
    // What the device itself covers, in pixels from each edge, as its host reports it (the
    // browser's safe-area insets on a phone); the host draws nothing over these.
    static inline ScreenInsets deviceInsets;

    static Vector2 size() { return {static_cast<float>(width), static_cast<float>(height)}; }
    // The surface less the larger of the simulated notch and the device's own insets at
    // each edge; never less than nothing, whatever the insets say.
    static Rect safeArea() {
        const int top = std::max(simulatedNotchTop, deviceInsets.top);
        const int bottom = std::max(simulatedNotchBottom, deviceInsets.bottom);
        const int left = std::max(deviceInsets.left, 0), right = std::max(deviceInsets.right, 0);
        const int w = std::max(width - left - right, 0), h = std::max(height - top - bottom, 0);
        return Rect{static_cast<float>(std::min(left, width)),
                    static_cast<float>(std::clamp(bottom, 0, std::max(height, 0))),
                    static_cast<float>(w), static_cast<float>(h)};
    }
};

// The screen's size and safe area as a fit last saw them, for the components that fit
// themselves again when either changes (a resized window, a turned phone).
class ScreenChange {
  public:
    // True the first time and whenever the screen or its safe area differs from the last
    // call; remembers what it sees.
    bool Check() {
        const Vector2 size = Screen::size();
        const Rect safe = Screen::safeArea();
        if (seen_ && size == size_ && safe == safeArea_) return false;
        seen_ = true;
        size_ = size;
        safeArea_ = safe;
        return true;
    }

  private:
    bool seen_ = false;
    Vector2 size_;
    Rect safeArea_;
};
