// The SDL drawing of world sprites, sparks, texts and UI.
#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/log.h"
#include "platform/preparation.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/sdl/font_library.h"

namespace {
constexpr int kMaxTexture = 4096;
constexpr long kEvictAfterFrames = 300;

// Sizes a picture is rasterised at: steps of 16 px up to 256, of 32 up to 512, then 64,
// so a candy that grows in a tween makes a few textures, not one per frame.
int QuantiseUp(float px) {
    int v = std::max(1, static_cast<int>(std::ceil(px)));
    const int step = v <= 256 ? 16 : v <= 512 ? 32 : 64;
    v = (v + step - 1) / step * step;
    return std::clamp(v, 16, kMaxTexture);
}

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    }
    return true;
}

SDL_FRect ToSdl(const Rect& r, const SDL_Rect& area) {
    return SDL_FRect{area.x + r.x, area.y + area.h - (r.y + r.height), r.width, r.height};
}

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

// The pixel size a text is laid out at. Big sizes go in steps of 4 px and are scaled to
// fit (except on the software renderer), so a growing label does not make a new texture
// every frame.
float TextRasterPixels(const DrawItem& item, bool exactSizes) {
    float px = item.pixelSize;
    if (px > 24 && !exactSizes) px = std::ceil(px / 4) * 4;
    return px;
}

// Whether every pixel is fully opaque (32-bit surfaces; others count as see-through).
bool IsOpaque(SDL_Surface* s) {
    const Uint32 mask = s->format->Amask;
    if (mask == 0) return true;
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                          static_cast<size_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & mask) != mask) return false;
        }
    }
    return true;
}

// The picture smoothly stretched to w × h (the given surface is freed); the original when
// the stretch fails.
SDL_Surface* Stretched(SDL_Surface* s, int w, int h) {
    SDL_Surface* out = s->format->BytesPerPixel == 4
                           ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format)
                           : nullptr;
    if (!out) return s;
    if (SDL_SoftStretchLinear(s, nullptr, out, nullptr) != 0) {
        SDL_FreeSurface(out);
        return s;
    }
    SDL_FreeSurface(s);
    return out;
}

void SetMods(SDL_Texture* t, const Color& c, bool tint) {
    if (tint)
        SDL_SetTextureColorMod(t, c.R8(), c.G8(), c.B8());
    else
        SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, c.A8());
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool smoothOnSoftware) : renderer_(renderer) {
    // SDL's software renderer blends a scaled copy pixel by pixel, several times slower
    // than a 1:1 copy; there, pictures and texts are made at exactly the drawn size.
    SDL_RendererInfo info;
    exactSizes_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    smooth_ = !exactSizes_ || smoothOnSoftware;
}

SdlRenderer::~SdlRenderer() {
    DropTextures();
}

void SdlRenderer::DropTextures() {
    for (auto& [key, e] : cache_) {
        if (e.texture) SDL_DestroyTexture(e.texture);
    }
    cache_.clear();
}

void SdlRenderer::Evict() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool stale = it->second.evictable && frame_ - it->second.lastUsed > kEvictAfterFrames;
        // Pixels made in code go with their sprite (its address may be reused).
        const bool orphan = it->first.rfind("px:", 0) == 0 && it->second.owner.expired();
        if (stale || orphan) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* SdlRenderer::MakeTexture(SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Smooth edges when scaled or turned (unless asked otherwise), whatever SDL's hint says.
    SDL_SetTextureScaleMode(t, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}

namespace {
// How a picture becomes a surface at a drawn size: its cache key and the raster sizes.
struct PicturePlan {
    std::string key;
    bool sized = false;  // an SVG rasterised at texW × texH
    int texW = 0, texH = 0, stretchW = 0, stretchH = 0;
};

PicturePlan PlanPicture(const Sprite& sprite, float drawW, float drawH, bool exactSizes) {
    PicturePlan plan;
    if (sprite.pixels) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "px:%p:%d", static_cast<const void*>(&sprite),
                      sprite.version);
        plan.key = buf;
        return plan;
    }
    if (!EndsWith(sprite.path, ".svg")) {
        plan.key = sprite.path;
        return plan;
    }
    // Rasterise at the drawn size, keeping the picture's own aspect.
    const float aspect = sprite.pictureHeight > 0 ? sprite.pictureWidth / sprite.pictureHeight : 1;
    int w, h;
    if (drawW / std::max(drawH, 1.0f) >= aspect) {
        w = exactSizes ? std::clamp(static_cast<int>(std::lround(drawW)), 1, kMaxTexture)
                       : QuantiseUp(drawW);
        h = std::max(1, static_cast<int>(std::lround(w / aspect)));
    } else {
        h = exactSizes ? std::clamp(static_cast<int>(std::lround(drawH)), 1, kMaxTexture)
                       : QuantiseUp(drawH);
        w = std::max(1, static_cast<int>(std::lround(h * aspect)));
    }
    plan.sized = true;
    plan.texW = std::min(w, kMaxTexture);
    plan.texH = std::min(h, kMaxTexture);
    if (exactSizes) {
        // Drawn at another aspect (a background a little wider than its picture): the
        // stretch is done once here, so every frame's copy stays 1:1.
        plan.stretchW = std::clamp(static_cast<int>(std::lround(drawW)), 1, kMaxTexture);
        plan.stretchH = std::clamp(static_cast<int>(std::lround(drawH)), 1, kMaxTexture);
        if (std::abs(plan.stretchW - plan.texW) <= 1 && std::abs(plan.stretchH - plan.texH) <= 1)
            plan.stretchW = plan.stretchH = 0;
    }
    plan.key = sprite.path + "@" + std::to_string(plan.stretchW ? plan.stretchW : plan.texW) + "x" +
               std::to_string(plan.stretchH ? plan.stretchH : plan.texH);
    return plan;
}

// Reads a picture file as the plan says. Safe on any thread; null on failure (SDL's error
// is the calling thread's own).
SDL_Surface* LoadPicture(const std::string& file, const PicturePlan& plan) {
    if (!plan.sized) return IMG_Load(file.c_str());
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, plan.texW, plan.texH) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (surface && plan.stretchW > 0) surface = Stretched(surface, plan.stretchW, plan.stretchH);
    return surface;
}

// Surfaces rasterised ahead of time by preparation jobs, waiting for a renderer to turn
// them into textures. Shared by every renderer (a window's, or the offscreen one of a
// headless screenshot), guarded for the workers that fill it.
struct PreparedPicture {
    SDL_Surface* surface = nullptr;
    bool opaque = false;
};
class PreparedPictures {
  public:
    ~PreparedPictures() { Clear(); }
    void Put(const std::string& key, SDL_Surface* surface, bool opaque) {
        std::lock_guard lock(mutex_);
        auto& slot = pictures_[key];
        if (slot.surface) SDL_FreeSurface(slot.surface);
        slot = {surface, opaque};
    }
    PreparedPicture Take(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = pictures_.find(key);
        if (it == pictures_.end()) return {};
        const PreparedPicture p = it->second;
        pictures_.erase(it);
        return p;
    }
    std::size_t Size() {
        std::lock_guard lock(mutex_);
        return pictures_.size();
    }
    // What the last preparation made and nobody drew.
    void Clear() {
        std::lock_guard lock(mutex_);
        for (auto& [key, p] : pictures_) SDL_FreeSurface(p.surface);
        pictures_.clear();
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, PreparedPicture> pictures_;
};
PreparedPictures& Prepared() {
    static PreparedPictures prepared;
    return prepared;
}
}  // namespace

SdlRenderer::Entry* SdlRenderer::PictureEntry(const std::shared_ptr<Sprite>& sprite, float drawW,
                                              float drawH) {
    const PicturePlan plan = PlanPicture(*sprite, drawW, drawH, exactSizes_);
    auto it = cache_.find(plan.key);
    if (it != cache_.end() && sprite->pixels && it->second.owner.lock() != sprite) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
        it = cache_.end();
    }
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }

    SDL_Surface* surface = nullptr;
    bool opaqueKnown = false, opaque = false;
    if (sprite->pixels) {
        PixelImage& px = *sprite->pixels;
        if (px.width > 0 && px.height > 0 &&
            px.rgba.size() >= static_cast<size_t>(px.width) * px.height) {
            surface = SDL_CreateRGBSurfaceWithFormatFrom(px.rgba.data(), px.width, px.height, 32,
                                                         px.width * 4, SDL_PIXELFORMAT_RGBA8888);
        }
    } else if (const PreparedPicture made = Prepared().Take(plan.key); made.surface) {
        surface = made.surface;
        opaqueKnown = true;
        opaque = made.opaque;
    } else {
        const auto file = Resources::ResolvePath(sprite->path);
        if (!file) {
            if (!missing_[sprite->path]) Log::Warning("Picture " + sprite->path + " is missing");
            missing_[sprite->path] = true;
        } else {
            surface = LoadPicture(*file, plan);
        }
        if (file && !surface && !missing_[sprite->path]) {
            Log::Warning("Picture " + sprite->path + " could not be read: " + SDL_GetError());
            missing_[sprite->path] = true;
        }
    }
    Entry e;
    e.lastUsed = frame_;
    e.evictable = plan.sized || sprite->pixels != nullptr;
    if (sprite->pixels) e.owner = sprite;
    if (surface) {
        e.texture = MakeTexture(surface);
        e.width = surface->w;
        e.height = surface->h;
        e.opaque = opaqueKnown ? opaque : IsOpaque(surface);
        SDL_FreeSurface(surface);
    }
    // A failed load is cached too (as no texture), so a broken file is not re-read every frame.
    Entry& stored = cache_[plan.key];
    stored = e;
    return &stored;
}

SDL_Texture* SdlRenderer::TextTexture(const DrawItem& item, int boxW, int boxH, float pixelSize,
                                      int* texW, int* texH) {
    const TextStyle style = StyleOf(item, pixelSize, pixelSize / std::max(item.pixelSize, 0.01f));
    char head[160];
    std::snprintf(
        head, sizeof head, "tx:%d:%d:%d:%d:%d:%d:%.3f:%d:%02x%02x%02x:%02x%02x%02x:%dx%d|",
        style.pixelSize, style.minPixelSize, static_cast<int>(style.alignH),
        static_cast<int>(style.alignV), style.wrap, style.richText, style.lineSpacing,
        style.outlinePixels, item.color.R8(), item.color.G8(), item.color.B8(),
        item.outlineColor.R8(), item.outlineColor.G8(), item.outlineColor.B8(), boxW, boxH);
    std::string key = head;
    key += item.text;
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        *texW = it->second.width;
        *texH = it->second.height;
        return it->second.texture;
    }
    Entry e;
    e.lastUsed = frame_;
    e.evictable = true;
    if (SDL_Surface* s = FontLibrary::Get().Render(item.text, style, boxW, boxH)) {
        e.texture = MakeTexture(s);
        e.width = s->w;
        e.height = s->h;
        SDL_FreeSurface(s);
    }
    cache_[key] = e;
    *texW = e.width;
    *texH = e.height;
    return e.texture;
}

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
    float rasterW = item.dest.width, rasterH = item.dest.height;
    if (item.sliced) {
        // Rasterise the whole picture at the border's scale, so corners come out crisp.
        rasterW = item.sprite->pictureWidth * item.borderScale;
        rasterH = item.sprite->pictureHeight * item.borderScale;
    }
    if (item.color.A8() == 0) return;  // fully see-through: nothing to blend
    const Entry* entry = PictureEntry(item.sprite, rasterW, rasterH);
    SDL_Texture* tex = entry->texture;
    const int tw = entry->width, th = entry->height;
    if (!tex || tw <= 0 || th <= 0) return;
    SetMods(tex, item.color, true);
    // An opaque picture drawn opaque is a plain copy: no blending work per pixel.
    SDL_SetTextureBlendMode(
        tex, entry->opaque && item.color.A8() == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    const int flip = (item.flipX ? SDL_FLIP_HORIZONTAL : 0) | (item.flipY ? SDL_FLIP_VERTICAL : 0);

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
    Copy(tex, tw, th, nullptr, dst, item.rotation, flip);
}

void SdlRenderer::DrawText(const DrawItem& item, const SDL_Rect& area) {
    const float px = TextRasterPixels(item, exactSizes_);
    const float ratio = px / std::max(item.pixelSize, 0.01f);
    const int boxW = std::max(1, static_cast<int>(std::lround(item.dest.width * ratio)));
    const int boxH = std::max(1, static_cast<int>(std::lround(item.dest.height * ratio)));
    const SDL_FRect dst = ToSdl(item.dest, area);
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
        int w = 0, h = 0;
        if (!item.text.empty()) FontLibrary::Get().Measure(item.text, style, 0, &w, &h);
        const float caretH = item.pixelSize * 1.15f;
        const float caretW = std::max(2.0f, item.pixelSize * 0.08f);
        float x = dst.x + w;
        if (style.alignH == TextAlignH::Center) x = dst.x + (dst.w + w) * 0.5f;
        if (style.alignH == TextAlignH::Right) x = dst.x + dst.w - caretW;
        x = std::min(x, dst.x + dst.w - caretW);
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

void SdlRenderer::Draw(const DrawList& list, const SDL_Rect& area) {
    ++frame_;
    if (languageVersion_ != Text::languageVersion()) {
        if (languageVersion_ >= 0) DropTextures();
        languageVersion_ = Text::languageVersion();
        FontLibrary::Get().SetLanguage(Text::language());
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, (kLetterboxColor >> 16) & 0xFF, (kLetterboxColor >> 8) & 0xFF,
                           kLetterboxColor & 0xFF, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, list.background.R8(), list.background.G8(),
                           list.background.B8(), 255);
    SDL_RenderFillRect(renderer_, &area);
    SDL_RenderSetClipRect(renderer_, &area);
    for (const DrawItem& item : list.items) {
        switch (item.kind) {
            case DrawItem::Kind::Picture:
                DrawPicture(item, area);
                break;
            case DrawItem::Kind::Text:
                DrawText(item, area);
                break;
            case DrawItem::Kind::Solid: {
                const SDL_FRect dst = ToSdl(item.dest, area);
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, item.color.R8(), item.color.G8(), item.color.B8(),
                                       item.color.A8());
                SDL_RenderFillRectF(renderer_, &dst);
                break;
            }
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
}

std::size_t SdlRenderer::PreparedPicturesWaiting() {
    return Prepared().Size();
}

int SdlRenderer::AddScenePreparer(SdlRenderer* renderer) {
    return SceneManager::AddPreparer([renderer](const Scene& held, Preparation& work) {
        const bool exact = renderer ? renderer->exactSizes_ : true;
        // What the renderer has, or will make itself for the scene on screen now, is skipped.
        std::unordered_set<std::string> skip;
        if (renderer) {
            for (const auto& [key, entry] : renderer->cache_) skip.insert(key);
        }
        DrawList now, next;
        now.Build();
        next.BuildHeld(held);
        const auto rasterSize = [](const DrawItem& item) {
            // As DrawPicture asks for it: a nine-slice whole, at its border's scale.
            if (!item.sliced) return std::pair{item.dest.width, item.dest.height};
            return std::pair{item.sprite->pictureWidth * item.borderScale,
                             item.sprite->pictureHeight * item.borderScale};
        };
        for (const DrawItem& item : now.items) {
            if (item.kind != DrawItem::Kind::Picture || item.sprite->pixels) continue;
            const auto [w, h] = rasterSize(item);
            skip.insert(PlanPicture(*item.sprite, w, h, exact).key);
        }
        Prepared().Clear();
        std::map<std::pair<int, int>, std::string> textsByStyle;
        for (const DrawItem& item : next.items) {
            if (item.kind == DrawItem::Kind::Text) {
                const float px = TextRasterPixels(item, exact);
                const TextStyle style = StyleOf(item, px, px / std::max(item.pixelSize, 0.01f));
                textsByStyle[{style.pixelSize, style.outlinePixels}] += item.text + " ";
                continue;
            }
            if (item.kind != DrawItem::Kind::Picture || item.sprite->pixels || item.color.A8() == 0)
                continue;
            const auto [w, h] = rasterSize(item);
            const PicturePlan plan = PlanPicture(*item.sprite, w, h, exact);
            if (!skip.insert(plan.key).second) continue;
            const auto file = Resources::ResolvePath(item.sprite->path);
            if (!file) continue;  // the renderer reports it when it is drawn
            // About 45 ns a pixel for the game's SVGs on one desktop core; a PNG's size is
            // not known before it is read.
            const double cost = plan.sized ? 0.045 * plan.texW * plan.texH : 2000;
            work.AddBackground("pictures", cost, [path = *file, plan] {
                if (SDL_Surface* surface = LoadPicture(path, plan))
                    Prepared().Put(plan.key, surface, IsOpaque(surface));
            });
        }
        // Opening a face at a size (and the fallbacks its scripts need) is what a first
        // frame of new text pays for; laying the texts out opens them.
        for (auto& [sizes, text] : textsByStyle) {
            TextStyle style;
            style.pixelSize = sizes.first;
            style.outlinePixels = sizes.second;
            style.richText = false;
            work.AddForeground("fonts", 1000, [style, text = std::move(text)] {
                int w = 0, h = 0;
                FontLibrary::Get().Measure(text, style, 0, &w, &h);
            });
        }
    });
}
