// Pictures of the active scene without a window, through SDL's software renderer.
#pragma once

#include <string>

struct PixelImage;

// Draws the active scene once at width × height into pixels, or saves it as a PNG. false,
// with a logged line, on failure.
bool RenderScenePixels(int width, int height, PixelImage& out);
bool RenderSceneToPng(const std::string& path, int width, int height);
