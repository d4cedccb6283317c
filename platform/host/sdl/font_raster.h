// Rasterising runs of text: a font opened at a size with its metrics, one run drawn white by
// SDL2_ttf (HarfBuzz shapes it), composited in a colour onto the text's surface.
#pragma once

#include <string>

#include "platform/base/color.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

struct FontEntry {
    TTF_Font* font = nullptr;
    long used = 0;  // when the library last opened or reused it, to close the longest unused
    int outline = 0;
    int ascent = 0;
    int descent = 0;  // positive, below the baseline
    int lineSkip = 0;
    // What a line gives this face: its metrics at the size asked for. A face opened larger
    // (FaceInfo::sizeScale) draws taller letters without making the lines it is in taller.
    int lineAscent = 0, lineDescent = 0, lineLineSkip = 0;
    int plainHeight = 0;   // rendered height of a line whose glyphs stay inside the font's box
    std::string sentinel;  // a glyph inside that box, to find where the baseline went
    int sentinelTop = 0;
    int sentinelInkWidth = 0;
};

// The font's metrics and its baseline sentinel; the entry owns `font` from here on.
FontEntry MeasureFont(TTF_Font* font, int outline);

// The run drawn in white on a clear ARGB8888 surface, or null.
SDL_Surface* RenderWhite(TTF_Font* font, const std::string& text);

// How far a run drawn into `rendered` reaches above the font's box (tall stacks of marks grow
// the surface), so its baseline can be put where the line's is.
int TopOverflow(const FontEntry& entry, const std::string& text, SDL_Surface* rendered);

// Straight (not premultiplied) alpha "over" of a white run in `tint`, so soft edges on a
// clear surface keep their colour instead of darkening the way SDL's blit would make them.
void CompositeOver(SDL_Surface* src, SDL_Surface* dst, int dx, int dy, const Color& tint);
