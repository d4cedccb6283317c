// Pictures written to files outside a running game: the build's icons from our SVG art.
#pragma once

#include <string>

// Draws the SVG file at width × height pixels (through the same loader the game draws its
// art with) and writes it as a PNG. false, with a one-line reason in error, when the SVG
// cannot be read or the PNG cannot be written.
bool WriteSvgAsPng(const std::string& svgPath, int width, int height, const std::string& pngPath,
                   std::string& error);
