// Turning a picture by any angle with nearest pixels, in one pass: what the window does on
// SDL's software renderer, whose own turning makes and blends temporary surfaces per copy.
#pragma once

#include <cstdint>

// Fills dst (dw × dh pixels, rows pitchBytes apart) with src (sw × sh, packed rows) turned
// counter-clockwise on screen by degrees about both pictures' centres, after flipping it;
// pixels that fall outside src are 0 (see-through). The pixel format is whatever src has.
void TurnNearest(const std::uint32_t* src, int sw, int sh, std::uint32_t* dst, int dw, int dh,
                 int pitchBytes, double degrees, bool flipX, bool flipY);
