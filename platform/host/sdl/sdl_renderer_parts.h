// What the renderer's files share (sdl_renderer_*.cpp): its constants, the text style of a
// draw item, the keys pictures and texts are cached by, and the store of pictures made ahead
// by preparation. Private to the renderer; nothing outside platform/host/sdl/ includes it.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/base/workers.h"
#include "platform/host/draw_list.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_renderer.h"

namespace renderer_parts {
inline constexpr int kMaxTexture = 4096;
inline constexpr long kEvictAfterFrames = 300;
inline constexpr long kTurnedKeptFrames = 30;      // a turned picture unused this long goes
inline constexpr long kSteadyBackdropFrames = 30;  // unchanged this long before it is combined
inline constexpr int kBakeArea = 64 * 64;   // pictures smaller than this keep their tint as a mod
inline constexpr float kTurnRimPixels = 2;  // how far a step of a turned picture moves its rim

// Text layout of a draw item at a pixel size; ratio scales its outline and smallest size.
TextStyle StyleOf(const DrawItem& item, float pixelSize, float ratio);
TextAlignH AlignH(TextAnchor a);
TextAlignV AlignV(TextAnchor a);
// The pixel size a text is laid out at. Big sizes go in steps of 4 px and are scaled to
// fit (except on the software renderer), so a growing label does not make a new texture
// every frame.
float TextRasterPixels(const DrawItem& item, bool exactSizes);
// A text's style and colours (and the text itself, withText), leaving out its sizes: the
// same label at any size.
std::string TextFamily(const DrawItem& item, const TextStyle& style, bool withText = true);
// The box a text is laid out in at a pixel size: the item's, scaled with the size.
void TextBox(const DrawItem& item, float size, int* w, int* h);
// A text texture's cache key: the text, its style and its box.
std::string TextKey(const DrawItem& item, const TextStyle& style, int boxW, int boxH);
// A number a digit atlas can draw: digits and a few signs on one line, nothing to mark up.
bool IsNumber(const std::string& text);
// The size a picture is rasterised at: its drawn size, or for a nine-slice the whole picture
// at its border's scale, so corners come out crisp. Preparing ahead uses it too, so that the
// pictures made early are the ones drawing looks up.
std::pair<float, float> RasterSize(const DrawItem& item);
// The 32-bit format with alpha in the target's byte order, so blending onto it is SDL's
// fast path (an ARGB picture onto an XRGB window, say) instead of a swizzle per pixel.
Uint32 WithAlpha(Uint32 target);
// Colour and alpha mods of a copy (the colour only when tint).
void SetMods(SDL_Texture* t, const Color& c, bool tint);
}  // namespace renderer_parts

// A raster asked of the workers: the surface is set before the ticket reads finished, and
// freed with this when nobody took it (the job holds it too while it runs).
struct SdlRenderer::PendingRaster {
    std::shared_ptr<const WorkTicket> ticket;
    SDL_Surface* surface = nullptr;
    long asked = 0;
    long drawnFor = 0;  // the last frame that drew a stand-in for it
    ~PendingRaster() {
        if (surface) SDL_FreeSurface(surface);
    }
};
