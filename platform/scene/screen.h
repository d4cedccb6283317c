// The drawing surface in pixels and the part of it that no notch or rounded corner
// covers (the whole surface on the desktop unless a notch is simulated).
#pragma once

#include "platform/base/vector.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // origin bottom left
    bool operator==(const Rect&) const = default;
};

class Screen {
  public:
    static inline int width = 1080;
    static inline int height = 1920;
    // Pixels kept clear at the top and bottom to simulate a phone's notch and home bar.
    static inline int simulatedNotchTop = 0;
    static inline int simulatedNotchBottom = 0;

    static Vector2 size() { return {static_cast<float>(width), static_cast<float>(height)}; }
    static Rect safeArea() {
        return Rect{0, static_cast<float>(simulatedNotchBottom), static_cast<float>(width),
                    static_cast<float>(height - simulatedNotchTop - simulatedNotchBottom)};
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
