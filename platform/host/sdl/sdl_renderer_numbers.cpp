// Numbers that change every frame (a score counting up, a label counting as its candy
// grows), drawn from glyphs cached per style and atlas size instead of a text render each.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_renderer_parts.h"

using namespace renderer_parts;

namespace {
// Sizes digits are drawn at for numbers on the move, a quarter apart: drawn a little
// smaller, never larger.
int AtlasSize(int px) {
    float size = 16;
    while (size < px && size < 1024) size *= 1.25f;
    return static_cast<int>(std::lround(size));
}
}  // namespace

namespace renderer_parts {
constexpr std::string_view kNumberChars = "0123456789+-.,:%x ";
bool IsNumber(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    bool digit = false;
    for (char c : text) {
        if (kNumberChars.find(c) == std::string_view::npos) return false;
        digit = digit || (c >= '0' && c <= '9');
    }
    return digit;
}
}  // namespace renderer_parts

void SdlRenderer::FreeDigits(Digits& digits) {
    for (Glyph& g : digits.glyphs) {
        if (g.fill) SDL_DestroyTexture(g.fill);
        if (g.silhouette) SDL_DestroyTexture(g.silhouette);
        g = Glyph{};
    }
}

bool SdlRenderer::DrawNumber(const DrawItem& item, const TextStyle& exact, int boxW, int boxH,
                             const SDL_FRect& dst) {
    const int size = AtlasSize(exact.pixelSize);
    const float k = static_cast<float>(size) / exact.pixelSize;
    TextStyle style = exact;
    style.pixelSize = size;
    style.outlinePixels = exact.outlinePixels > 0
                              ? std::max(1, static_cast<int>(std::lround(exact.outlinePixels * k)))
                              : 0;
    style.wrap = false;
    style.richText = false;
    style.alignH = TextAlignH::Left;
    style.alignV = TextAlignV::Top;
    char key[64];
    std::snprintf(key, sizeof key, "%d:%d:%02x%02x%02x:%02x%02x%02x", size, style.outlinePixels,
                  style.color.R8(), style.color.G8(), style.color.B8(), style.outlineColor.R8(),
                  style.outlineColor.G8(), style.outlineColor.B8());
    Digits& digits = digits_[key];
    digits.lastUsed = frame_;
    const int n = style.outlinePixels;
    int lineW = 0;
    for (char c : item.text) {
        Glyph& g = digits.glyphs[static_cast<unsigned char>(c) & 0x7F];
        if (!g.made) MakeGlyph(digits, g, c, style);
        if (g.height != digits.height || g.advance <= 0) return false;
        lineW += g.advance;
    }
    // As the full layout places a line, in the box at the atlas's size (a line a little
    // taller than its box is centred on it all the same); one that would wrap is left to it.
    const float bw = boxW * k, bh = boxH * k;
    if (lineW + 2 * n > bw) return false;
    float left = static_cast<float>(n);
    if (exact.alignH == TextAlignH::Center) left = std::floor((bw - lineW) / 2);
    if (exact.alignH == TextAlignH::Right) left = bw - n - lineW;
    float top = 0;
    if (exact.alignV == TextAlignV::Middle) top = std::floor((bh - digits.height) / 2);
    if (exact.alignV == TextAlignV::Bottom) top = bh - digits.height;
    const float sx = dst.w / bw, sy = dst.h / bh;
    // Every outline first, so none covers a neighbour's fill.
    for (const bool outlines : {true, false}) {
        float x = left;
        for (char c : item.text) {
            const Glyph& g = digits.glyphs[static_cast<unsigned char>(c) & 0x7F];
            SDL_Texture* tex = outlines ? g.silhouette : g.fill;
            if (tex) {
                SetMods(tex, item.color, false);
                const SDL_FRect at{dst.x + (x - n) * sx, dst.y + top * sy, g.width * sx,
                                   g.height * sy};
                Copy(tex, g.width, g.height, nullptr, at, 0, SDL_FLIP_NONE);
            }
            x += g.advance;
        }
    }
    return true;
}

void SdlRenderer::MakeGlyph(Digits& digits, Glyph& g, char c, const TextStyle& style) {
    g.made = true;
    FontLibrary& fonts = FontLibrary::Get();
    const std::string text(1, c);
    int w = 0, h = 0;
    fonts.Measure(text, style, 0, &w, &h);
    const int n = style.outlinePixels;
    g.advance = w - 2 * n;
    g.width = w;
    g.height = h;
    if (digits.height == 0) digits.height = h;
    if (c == ' ' || w <= 0 || h <= 0) return;
    // The fill alone (an outline with no alpha keeps the geometry), and the outline with
    // the glyph filled in its colour: drawn one over the other, the outlined glyph.
    TextStyle fill = style;
    fill.outlineColor = style.outlineColor.WithAlpha(0);
    if (SDL_Surface* s = fonts.Render(text, fill, w, h)) {
        g.fill = MakeTexture(s);
        SDL_FreeSurface(s);
    }
    if (n > 0) {
        TextStyle silhouette = style;
        silhouette.color = style.outlineColor.WithAlpha(1);
        if (SDL_Surface* s = fonts.Render(text, silhouette, w, h)) {
            g.silhouette = MakeTexture(s);
            SDL_FreeSurface(s);
        }
    }
}
