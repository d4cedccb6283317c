// Strokes that keep a least width on the screen. A control's rim is a thin stroke in its
// picture: drawn small (a phone turned on its side, a small window) it would fall under a
// pixel and fade into what is around it. A stroke that carries data-min-pixels="N" is
// drawn at least N screen pixels wide, however small its picture is drawn; drawn larger,
// it keeps its own width.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

// The picture's text with every stroke that asks for a least width widened to it, at
// pixelsPerUnit screen pixels per unit of the picture's own coordinates. A stroke already
// wide enough, and everything else, stays as written.
std::string WithStrokesAtLeast(std::string_view svg, float pixelsPerUnit);

// The width of the picture's own coordinates (its viewBox, else its width); 0 when it
// names neither.
float SvgUnitsWide(std::string_view svg);

// The SVG file rasterised at width × height through SDL_image, its strokes held to their
// least widths at that size. Null when it cannot be read or drawn (SDL's error says why).
SDL_Surface* LoadSizedSvg(const std::string& file, int width, int height);
