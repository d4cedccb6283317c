// Drawing runs of text into surfaces.
#include "platform/host/sdl/font_raster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>

namespace {
// Text runs are drawn white by SDL_ttf, then tinted and blended pixel by pixel onto another
// surface. MeasureFont stores a font's metrics with a reference glyph, and TopOverflow later draws
// that glyph behind a run to see how far the baseline moved. All of this reads pixels as 32-bit
// ARGB8888, which RenderWhite guarantees for the surfaces it returns.
Uint32* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

struct InkBox {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Columns run from x0 up to but not including x1, clipped to the surface. Pixels less than half
// opaque are ignored, so soft edges do not move the box.
InkBox FindInk(SDL_Surface* s, int x0, int x1) {
    InkBox box;
    for (int y = 0; y < s->h; ++y) {
        const Uint32* row = Row(s, y);
        for (int x = std::max(0, x0); x < std::min(s->w, x1); ++x) {
            if ((row[x] >> 24) < 128) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

}  // namespace

SDL_Surface* RenderWhite(TTF_Font* font, const std::string& text) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    // The drawn surface is freed even if the conversion fails, and the result is then null.
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = converted;
    }
    return s;
}

void CompositeOver(SDL_Surface* src, SDL_Surface* dst, int dx, int dy, const Color& tint) {
    // Clips in source coordinates: with dx = -3 the loop starts at source column 3, which lands on
    // column 0 of dst.
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    const int x1 = std::min(src->w, dst->w - dx), y1 = std::min(src->h, dst->h - dy);
    const float tr = tint.r * 255.0f, tg = tint.g * 255.0f, tb = tint.b * 255.0f;
    const float ta = std::clamp(tint.a, 0.0f, 1.0f) / 255.0f;
    for (int y = y0; y < y1; ++y) {
        const Uint32* s = Row(src, y);
        Uint32* d = Row(dst, y + dy) + dx;
        for (int x = x0; x < x1; ++x) {
            // ta already holds the division by 255, so source alpha 128 under a tint alpha of 0.5
            // gives about 0.25.
            const float a = static_cast<float>(s[x] >> 24) * ta;
            if (a <= 0.0f) continue;
            const Uint32 dp = d[x];
            const float da = static_cast<float>(dp >> 24) / 255.0f;
            const float keep = da * (1.0f - a);
            const float outA = a + keep;
            // Dividing by outA keeps the colour straight: on a clear pixel keep is 0 and the tint
            // comes out unchanged. outA is above 0 because a is.
            const auto mix = [&](float sc, int shift) {
                const float dc = static_cast<float>((dp >> shift) & 0xFF);
                return static_cast<Uint32>(
                           std::clamp((sc * a + dc * keep) / outA + 0.5f, 0.0f, 255.0f))
                       << shift;
            };
            const auto alpha = static_cast<Uint32>(std::clamp(outA * 255.0f + 0.5f, 0.0f, 255.0f));
            d[x] = (alpha << 24) | mix(tr, 16) | mix(tg, 8) | mix(tb, 0);
        }
    }
}

FontEntry MeasureFont(TTF_Font* font, int outline) {
    FontEntry entry;
    entry.font = font;
    entry.outline = outline;
    entry.ascent = TTF_FontAscent(font);
    entry.descent = -TTF_FontDescent(font);
    entry.lineSkip = TTF_FontLineSkip(font);
    entry.lineAscent = entry.ascent;
    entry.lineDescent = entry.descent;
    entry.lineLineSkip = entry.lineSkip;
    entry.plainHeight = TTF_FontHeight(font) + 2 * outline;
    for (const char* candidate : {"|", "H", "l", "1"}) {
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(candidate[0]))) continue;
        SDL_Surface* s = RenderWhite(font, candidate);
        if (!s) continue;
        const InkBox ink = FindInk(s, 0, s->w);
        // A candidate that itself grows the surface has a moved baseline and cannot serve as the
        // reference.
        const bool fits = s->h == entry.plainHeight && !ink.Empty();
        SDL_FreeSurface(s);
        if (!fits) continue;
        entry.sentinel = candidate;
        entry.sentinelTop = ink.top;
        entry.sentinelInkWidth = ink.right - ink.left + 1;
        break;
    }
    return entry;
}

int TopOverflow(const FontEntry& entry, const std::string& text, SDL_Surface* rendered) {
    const int extra = rendered->h - entry.plainHeight;
    if (extra <= 0) return 0;
    // With no reference glyph, all the growth is taken to be above the text.
    if (entry.sentinel.empty()) return extra;
    // A sentinel glyph drawn after the text shows how far the baseline moved down.
    SDL_Surface* probe = RenderWhite(entry.font, text + "  " + entry.sentinel);
    if (!probe) return extra;
    int shift = extra;
    const InkBox all = FindInk(probe, 0, probe->w);
    if (!all.Empty()) {
        // The sentinel is the last ink on the right: with all.right 99 and an ink width of 6,
        // columns 94 to 99 are searched.
        const InkBox bar = FindInk(probe, all.right - entry.sentinelInkWidth + 1, all.right + 1);
        // A bar top of 13 against a sentinelTop of 8 means the baseline moved down 5; growth below
        // the text does not count.
        if (!bar.Empty()) shift = std::clamp(bar.top - entry.sentinelTop, 0, extra);
    }
    SDL_FreeSurface(probe);
    return shift;
}
