// The drawing surface in pixels and the part of it that no notch or rounded corner
// covers (the whole surface on the desktop unless a notch is simulated).
#pragma once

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

    static Rect safeArea() {
        return Rect{0, static_cast<float>(simulatedNotchBottom), static_cast<float>(width),
                    static_cast<float>(height - simulatedNotchTop - simulatedNotchBottom)};
    }
};
