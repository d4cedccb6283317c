// The draw loop: a frame's DrawList drawn item by item (pictures, texts, solid fills),
// with the text styles and mods each copy takes.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/text_boundaries.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_renderer_parts.h"
#include "platform/scene/scene.h"

using namespace renderer_parts;

namespace {
SDL_FRect ToSdl(const Rect& r, const SDL_Rect& area) {
    return SDL_FRect{area.x + r.x, area.y + area.h - (r.y + r.height), r.width, r.height};
}

bool IsWhite(const Color& c) {
    return c.R8() == 255 && c.G8() == 255 && c.B8() == 255;
}

}  // namespace

namespace renderer_parts {
TextAlignH AlignH(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return TextAlignH::Left;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return TextAlignH::Right;
        default:
            return TextAlignH::Center;
    }
}

TextAlignV AlignV(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight:
            return TextAlignV::Top;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return TextAlignV::Bottom;
        default:
            return TextAlignV::Middle;
    }
}

TextStyle StyleOf(const DrawItem& item, float pixelSize, float ratio) {
    TextStyle style;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(pixelSize)));
    style.color = Color(item.color.r, item.color.g, item.color.b, 1);  // alpha goes on as a mod
    style.alignH = AlignH(item.alignment);
    style.alignV = AlignV(item.alignment);
    style.wrap = item.wrap;
    style.lineSpacing = item.lineSpacing;
    style.outlinePixels =
        item.outlinePixels > 0
            ? std::max(1, static_cast<int>(std::lround(item.outlinePixels * ratio)))
            : 0;
    style.outlineColor = Color(item.outlineColor.r, item.outlineColor.g, item.outlineColor.b, 1);
    style.richText = item.richText;
    style.minPixelSize = item.minPixelSize > 0
                             ? std::max(1, static_cast<int>(std::lround(item.minPixelSize * ratio)))
                             : 0;
    return style;
}

float TextRasterPixels(const DrawItem& item, bool exactSizes) {
    float px = item.pixelSize;
    if (px > 24 && !exactSizes) px = std::ceil(px / 4) * 4;
    return px;
}

std::string TextFamily(const DrawItem& item, const TextStyle& style, bool withText) {
    char head[96];
    std::snprintf(head, sizeof head, "%d:%d:%d:%d:%d:%.3f:%02x%02x%02x:%02x%02x%02x|",
                  style.minPixelSize, static_cast<int>(style.alignH),
                  static_cast<int>(style.alignV), style.wrap, style.richText, style.lineSpacing,
                  item.color.R8(), item.color.G8(), item.color.B8(), item.outlineColor.R8(),
                  item.outlineColor.G8(), item.outlineColor.B8());
    return withText ? head + item.text : std::string(head);
}

void SetMods(SDL_Texture* t, const Color& c, bool tint) {
    if (tint)
        SDL_SetTextureColorMod(t, c.R8(), c.G8(), c.B8());
    else
        SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, c.A8());
}
}  // namespace renderer_parts

void SdlRenderer::Copy(SDL_Texture* tex, int texW, int texH, const SDL_Rect* src,
                       const SDL_FRect& dst, float rotation, int flip) {
    // The software renderer truncates a float rect to whole pixels, so a texture made at
    // the drawn size would mostly be copied scaled by a pixel (several times the cost of a
    // 1:1 copy). A whole texture drawn within a pixel of its size goes at its own size on
    // the nearest pixel instead.
    if (exactSizes_ && !src && std::abs(dst.w - texW) < 1 && std::abs(dst.h - texH) < 1) {
        const SDL_Rect whole{static_cast<int>(std::lround(dst.x + (dst.w - texW) * 0.5f)),
                             static_cast<int>(std::lround(dst.y + (dst.h - texH) * 0.5f)), texW,
                             texH};
        if (rotation == 0 && flip == SDL_FLIP_NONE) {
            SDL_RenderCopy(renderer_, tex, nullptr, &whole);
        } else {
            SDL_RenderCopyEx(renderer_, tex, nullptr, &whole, -rotation, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
        }
        return;
    }
    // The plain copy is the fast path of every backend; the software one makes a turned
    // copy of the picture for every call of the other.
    if (rotation == 0 && flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer_, tex, src, &dst);
    } else {
        SDL_RenderCopyExF(renderer_, tex, src, &dst, -rotation, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

void SdlRenderer::DrawPicture(const DrawItem& item, const SDL_Rect& area) {
    const SDL_FRect dst = ToSdl(item.dest, area);
    const auto [rasterW, rasterH] = RasterSize(item);
    if (item.color.A8() == 0) return;  // fully see-through: nothing to blend
    std::string key;
    const Entry* entry = PictureEntry(item.sprite, rasterW, rasterH, exactSizes_ ? &key : nullptr);
    if (!entry->texture || entry->width <= 0 || entry->height <= 0) return;
    Color mods = item.color;
    float rotation = item.rotation;
    int flip = (item.flipX ? SDL_FLIP_HORIZONTAL : 0) | (item.flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_FRect at = dst;
    if (exactSizes_) {
        // SDL's software renderer blends tinted or see-through copies, turned and flipped
        // ones on slow paths: such pictures are drawn from copies made once.
        // Small pictures (sparks) blend quickly enough either way.
        const bool big = entry->width * entry->height >= kBakeArea;
        if (big && (!IsWhite(mods) || mods.A8() != 255)) {
            if (const Entry* baked = Baked(key, *entry, mods)) {
                entry = baked;
                mods = Color::White();
            }
        }
        if (!item.sliced && item.fill >= 1 && (rotation != 0 || flip != SDL_FLIP_NONE)) {
            const Entry* base = entry;
            if (const Entry* turned = Turned(key, *base, rotation, flip, item.source)) {
                // Upright now, with its picture's scale (1:1 unless the size is on the move).
                const float kx = dst.w / base->width, ky = dst.h / base->height;
                const float w = turned->width * kx, h = turned->height * ky;
                at = SDL_FRect{dst.x + (dst.w - w) * 0.5f, dst.y + (dst.h - h) * 0.5f, w, h};
                entry = turned;
                rotation = 0;
                flip = SDL_FLIP_NONE;
            }
        }
    }
    SDL_Texture* tex = entry->texture;
    const int tw = entry->width, th = entry->height;
    SetMods(tex, mods, true);
    // An opaque picture drawn opaque is a plain copy: no blending work per pixel.
    SDL_SetTextureBlendMode(
        tex, entry->opaque && mods.A8() == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

    if (item.sliced) {
        const float pw = std::max(item.sprite->pictureWidth, 1.0f),
                    ph = std::max(item.sprite->pictureHeight, 1.0f);
        const float kx = tw / pw, ky = th / ph;  // texture pixels per picture pixel
        // border: left, bottom, right, top in picture pixels.
        float sl = item.sprite->border[0] * kx, sb = item.sprite->border[1] * ky;
        float sr = item.sprite->border[2] * kx, st = item.sprite->border[3] * ky;
        float dl = item.sprite->border[0] * item.borderScale,
              db = item.sprite->border[1] * item.borderScale;
        float dr = item.sprite->border[2] * item.borderScale,
              dt = item.sprite->border[3] * item.borderScale;
        // A rect smaller than its corners shrinks them evenly instead of overlapping.
        const float fx = (dl + dr) > dst.w ? dst.w / (dl + dr) : 1;
        const float fy = (db + dt) > dst.h ? dst.h / (db + dt) : 1;
        dl *= fx, dr *= fx, db *= fy, dt *= fy;
        // Every edge on a whole pixel, shared by the two slices on either side of it: at a
        // scale that puts the edges between pixels, slices that each round their own way
        // overlap by a pixel and draw a light seam (or leave a gap).
        auto px = [](float v) { return static_cast<int>(std::lround(v)); };
        const int sx[4] = {0, px(sl), tw - px(sr), tw};
        const int sy[4] = {0, px(st), th - px(sb), th};
        const int dx[4] = {px(dst.x), px(dst.x + dl), px(dst.x + dst.w - dr), px(dst.x + dst.w)};
        const int dy[4] = {px(dst.y), px(dst.y + dt), px(dst.y + dst.h - db), px(dst.y + dst.h)};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (sx[i + 1] <= sx[i] || sy[j + 1] <= sy[j] || dx[i + 1] <= dx[i] ||
                    dy[j + 1] <= dy[j])
                    continue;
                const SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                const SDL_Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                SDL_RenderCopy(renderer_, tex, &src, &d);
            }
        }
        return;
    }
    if (item.fill < 1) {
        const SDL_Rect src{0, 0, std::max(1, static_cast<int>(tw * item.fill)), th};
        const SDL_FRect d{dst.x, dst.y, dst.w * item.fill, dst.h};
        Copy(tex, tw, th, &src, d, 0, flip);
        return;
    }
    Copy(tex, tw, th, nullptr, at, rotation, flip);
}

void SdlRenderer::DrawText(const DrawItem& item, const SDL_Rect& area) {
    float px = TextRasterPixels(item, exactSizes_);
    int boxW = 0, boxH = 0;
    TextBox(item, px, &boxW, &boxH);
    const SDL_FRect dst = ToSdl(item.dest, area);
    if (exactSizes_ && !item.text.empty()) {
        // As pictures: a label whose size is on the move is drawn scaled, until it holds;
        // so is a number that changes every frame (a score counting up), from its digits.
        const TextStyle style = StyleOf(item, px, 1);
        const std::string exact = TextKey(item, style, boxW, boxH);
        const bool number = IsNumber(item.text);
        const std::string family =
            number ? TextFamily(item, style, false) : TextFamily(item, style);
        const bool moving =
            !cache_.count(exact) && SizeNow(exact, family, boxW, /*anySize=*/true) == Size::Moving;
        NoteSize(family, boxW);
        if (moving && number && !item.caret && item.rotation == 0) {
            if (item.color.A8() == 0 || DrawNumber(item, style, boxW, boxH, dst)) return;
        }
        if (moving) {
            px = std::ceil(px / 4) * 4;
            TextBox(item, px, &boxW, &boxH);
        }
    }
    if (!item.text.empty()) {
        int tw = 0, th = 0;
        SDL_Texture* tex =
            item.color.A8() > 0 ? TextTexture(item, boxW, boxH, px, &tw, &th) : nullptr;
        if (tex) {
            SetMods(tex, item.color, false);
            Copy(tex, tw, th, nullptr, dst, item.rotation, SDL_FLIP_NONE);
        }
    }
    if (item.caret) {
        const TextStyle style = StyleOf(item, item.pixelSize, 1);
        const std::string_view text = item.text;
        const size_t at =
            item.caretByte < 0 ? text.size() : std::min(text.size(), size_t(item.caretByte));
        // The line starts where its alignment puts it; the caret stands after what comes
        // before it (the same measures a press on the field uses to place it).
        const float lineWidth = MeasureTextLine(text, item.pixelSize).width;
        const float before = MeasureTextLine(text.substr(0, at), item.pixelSize).advance;
        const float caretH = item.pixelSize * 1.15f;
        const float caretW = std::max(2.0f, item.pixelSize * 0.08f);
        float x = dst.x + before;
        if (style.alignH == TextAlignH::Center) x += (dst.w - lineWidth) * 0.5f;
        if (style.alignH == TextAlignH::Right) x += dst.w - lineWidth;
        x = std::clamp(x, dst.x, dst.x + dst.w - caretW);
        float y = dst.y + (dst.h - caretH) * 0.5f;
        if (style.alignV == TextAlignV::Top) y = dst.y;
        if (style.alignV == TextAlignV::Bottom) y = dst.y + dst.h - caretH;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, item.color.R8(), item.color.G8(), item.color.B8(),
                               item.color.A8());
        const SDL_FRect caret{x, y, caretW, caretH};
        SDL_RenderFillRectF(renderer_, &caret);
    }
}

void SdlRenderer::DrawSolid(const DrawItem& item, const SDL_Rect& area) {
    const SDL_FRect dst = ToSdl(item.dest, area);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, item.color.R8(), item.color.G8(), item.color.B8(),
                           item.color.A8());
    SDL_RenderFillRectF(renderer_, &dst);
}

void SdlRenderer::Draw(const DrawList& list, const SDL_Rect& area) {
    ++frame_;
    if (languageVersion_ != Text::languageVersion()) {
        if (languageVersion_ >= 0) DropTextures();
        languageVersion_ = Text::languageVersion();
        FontLibrary::Get().SetLanguage(Text::language());
    }
    // Break data that arrived late (the browser's Japanese dictionary): texts are laid out
    // again with it.
    if (breakDataVersion_ != TextBoundaries::DataVersion()) {
        breakDataVersion_ = TextBoundaries::DataVersion();
        DropTextures();
        FontLibrary::Get().ForgetLayouts();
    }
    // A face that came late (the browser's CJK faces): its characters' placeholders give way.
    if (facesVersion_ != FontLibrary::Get().FacesVersion()) {
        facesVersion_ = FontLibrary::Get().FacesVersion();
        DropTextures();
    }
    // Turned pictures may take twice the bytes of the drawing area.
    if (exactSizes_) turnedBudget_ = 2 * static_cast<size_t>(area.w) * area.h * 4;
    // The steady bottom layers drawn as one opaque picture: on the software renderer it
    // saves blending them pixel by pixel, on a GPU the fill of several full-screen layers.
    const size_t first = exactSizes_ || targets_ ? PrepareBackdrop(list, area) : 0;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const bool letterboxed = area.x != 0 || area.y != 0 || area.w != outW || area.h != outH;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (first == 0 || letterboxed) {
        SDL_SetRenderDrawColor(renderer_, (kLetterboxColor >> 16) & 0xFF,
                               (kLetterboxColor >> 8) & 0xFF, kLetterboxColor & 0xFF, 255);
        SDL_RenderClear(renderer_);
    }
    if (first == 0) {
        SDL_SetRenderDrawColor(renderer_, list.background.R8(), list.background.G8(),
                               list.background.B8(), 255);
        SDL_RenderFillRect(renderer_, &area);
    } else {
        SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, backdrop_, nullptr, &area);
    }
    SDL_RenderSetClipRect(renderer_, &area);
    for (size_t i = first; i < list.items.size(); ++i) {
        const DrawItem& item = list.items[i];
        switch (item.kind) {
            case DrawItem::Kind::Picture:
                DrawPicture(item, area);
                break;
            case DrawItem::Kind::Text:
                DrawText(item, area);
                break;
            case DrawItem::Kind::Solid:
                DrawSolid(item, area);
                break;
        }
    }
    // A simulated notch and home bar hide what is under them, as a phone's would.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (Screen::simulatedNotchTop > 0) {
        const SDL_Rect top{area.x, area.y, area.w, std::min(Screen::simulatedNotchTop, area.h)};
        SDL_RenderFillRect(renderer_, &top);
    }
    if (Screen::simulatedNotchBottom > 0) {
        const int h = std::min(Screen::simulatedNotchBottom, area.h);
        const SDL_Rect bottom{area.x, area.y + area.h - h, area.w, h};
        SDL_RenderFillRect(renderer_, &bottom);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (frame_ % 120 == 0) Evict();
    if (exactSizes_) EvictTurned();
}
