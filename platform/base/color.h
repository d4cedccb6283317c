// Colours as four floats in 0..1, the way tints, fades and UI colours are written.
#pragma once

#include <algorithm>
#include <cstdint>

// Holds a colour as floats that can be multiplied, blended and compared, and turns each channel
// into a byte only on request. The constructors and the arithmetic store values as given, so
// channels may leave 0..1; the clamp happens in Byte, behind R8 to A8.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBB (opaque) or, with alpha, FromRGBA(0xRRGGBBAA).
    static constexpr Color FromHex(std::uint32_t rgb, float alpha = 1) {
        return Color(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                     (rgb & 0xFF) / 255.0f, alpha);
    }
    static constexpr Color White() { return Color(1, 1, 1, 1); }
    static constexpr Color Black() { return Color(0, 0, 0, 1); }
    static constexpr Color Clear() { return Color(0, 0, 0, 0); }

    constexpr Color WithAlpha(float alpha) const { return Color(r, g, b, alpha); }
    constexpr Color operator*(const Color& o) const {
        return Color(r * o.r, g * o.g, b * o.b, a * o.a);
    }
    constexpr bool operator==(const Color&) const = default;

    static Color Lerp(const Color& x, const Color& y, float t) {
        // t is not clamped: 0 gives x, and a t outside 0..1 extrapolates past the two colours.
        return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                     x.a + (y.a - x.a) * t);
    }
    std::uint8_t R8() const { return Byte(r); }
    std::uint8_t G8() const { return Byte(g); }
    std::uint8_t B8() const { return Byte(b); }
    std::uint8_t A8() const { return Byte(a); }

  private:
    static std::uint8_t Byte(float v) {
        // Adding 0.5 rounds to nearest, since the cast truncates: 0.5 becomes 127.5, then 128.
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
};
