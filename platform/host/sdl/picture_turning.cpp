// Nearest-pixel turning, row by row over the run of pixels the picture covers.
#include "platform/host/sdl/picture_turning.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

void TurnNearest(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                 int pitchBytes, double degrees, bool flipX, bool flipY) {
    // From each pixel of the turned picture back to the upright one: on screen (rows down)
    // a counter-clockwise turn by a takes (dx, dy) from (dx cos a - dy sin a, dx sin a + dy cos a).
    const double rad = degrees * std::numbers::pi / 180;
    const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    constexpr float kOne = 65536.0f;  // 16.16 fixed point along a row
    const std::int64_t stepX = std::llround(cs * kOne), stepY = std::llround(sn * kOne);
    const std::int64_t limitX = static_cast<std::int64_t>(sw) << 16,
                       limitY = static_cast<std::int64_t>(sh) << 16;
    for (int y = 0; y < dh; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(dst) +
                                                     static_cast<std::ptrdiff_t>(y) * pitchBytes);
        const float dy = y + 0.5f - dh * 0.5f;
        const float dx0 = 0.5f - dw * 0.5f;
        const float sx0 = sw * 0.5f + dx0 * cs - dy * sn;
        const float sy0 = sh * 0.5f + dx0 * sn + dy * cs;
        // The run of x whose source falls inside the picture; its ends are checked again
        // below, as rounding may put them a hair outside.
        float lo = 0, hi = static_cast<float>(dw);
        auto clip = [&](float v0, float dv, float size) {
            if (dv == 0) {
                if (v0 < 0 || v0 >= size) hi = lo;
                return;
            }
            float a = (0 - v0) / dv, b = (size - v0) / dv;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        };
        clip(sx0, cs, static_cast<float>(sw));
        clip(sy0, sn, static_cast<float>(sh));
        const int x0 = std::clamp(static_cast<int>(std::floor(lo)), 0, dw);
        const int x1 = std::clamp(static_cast<int>(std::ceil(hi)), x0, dw);
        std::fill(row, row + x0, 0u);
        std::int64_t fx = std::llround((sx0 + x0 * cs) * kOne),
                     fy = std::llround((sy0 + x0 * sn) * kOne);
        for (int x = x0; x < x1; ++x, fx += stepX, fy += stepY) {
            if (fx < 0 || fy < 0 || fx >= limitX || fy >= limitY) {
                row[x] = 0;
                continue;
            }
            int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            if (flipX) ix = sw - 1 - ix;
            if (flipY) iy = sh - 1 - iy;
            row[x] = src[static_cast<std::size_t>(iy) * sw + ix];
        }
        std::fill(row + x1, row + dw, 0u);
    }
}
