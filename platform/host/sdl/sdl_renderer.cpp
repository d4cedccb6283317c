// The SDL drawing of world sprites, sparks, texts and UI.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "platform/base/log.h"
#include "platform/base/resources.h"
#include "platform/base/workers.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/picture_turning.h"
#include "platform/scene/preparation.h"
#include "platform/scene/scene.h"

namespace {
constexpr int kMaxTexture = 4096;
constexpr long kEvictAfterFrames = 300;
constexpr long kTurnedKeptFrames = 30;      // a turned picture unused this long goes
constexpr long kSteadyBackdropFrames = 30;  // unchanged this long before it is combined
constexpr int kBakeArea = 64 * 64;          // pictures smaller than this keep their tint as a mod
constexpr float kTurnRimPixels = 2;         // how far a step of a turned picture moves its rim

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

std::string TextFamily(const DrawItem& item, const TextStyle& style, bool withText = true) {
    char head[96];
    std::snprintf(head, sizeof head, "%d:%d:%d:%d:%d:%.3f:%02x%02x%02x:%02x%02x%02x|",
                  style.minPixelSize, static_cast<int>(style.alignH),
                  static_cast<int>(style.alignV), style.wrap, style.richText, style.lineSpacing,
                  item.color.R8(), item.color.G8(), item.color.B8(), item.outlineColor.R8(),
                  item.outlineColor.G8(), item.outlineColor.B8());
    return withText ? head + item.text : std::string(head);
}

// A number a digit atlas can draw: digits and a few signs on one line, nothing to mark up.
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

// Sizes digits are drawn at for numbers on the move, a quarter apart: drawn a little
// smaller, never larger.
int AtlasSize(int px) {
    float size = 16;
    while (size < px && size < 1024) size *= 1.25f;
    return static_cast<int>(std::lround(size));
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

// The 32-bit format with alpha in the target's byte order, so blending onto it is SDL's
// fast path (an ARGB picture onto an XRGB window, say) instead of a swizzle per pixel.
Uint32 WithAlpha(Uint32 target) {
    switch (target) {
        case SDL_PIXELFORMAT_ABGR8888:
        case SDL_PIXELFORMAT_XBGR8888:
            return SDL_PIXELFORMAT_ABGR8888;
        case SDL_PIXELFORMAT_RGBA8888:
        case SDL_PIXELFORMAT_RGBX8888:
            return SDL_PIXELFORMAT_RGBA8888;
        case SDL_PIXELFORMAT_BGRA8888:
        case SDL_PIXELFORMAT_BGRX8888:
            return SDL_PIXELFORMAT_BGRA8888;
        default:
            return SDL_PIXELFORMAT_ARGB8888;
    }
}

Uint32 WithoutAlpha(Uint32 format) {
    switch (format) {
        case SDL_PIXELFORMAT_ABGR8888:
            return SDL_PIXELFORMAT_XBGR8888;
        case SDL_PIXELFORMAT_RGBA8888:
            return SDL_PIXELFORMAT_RGBX8888;
        case SDL_PIXELFORMAT_BGRA8888:
            return SDL_PIXELFORMAT_BGRX8888;
        default:
            return SDL_PIXELFORMAT_XRGB8888;
    }
}

bool IsWhite(const Color& c) {
    return c.R8() == 255 && c.G8() == 255 && c.B8() == 255;
}

void SetMods(SDL_Texture* t, const Color& c, bool tint) {
    if (tint)
        SDL_SetTextureColorMod(t, c.R8(), c.G8(), c.B8());
    else
        SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, c.A8());
}
}  // namespace

// A raster asked of the workers: the surface is set before the ticket reads finished, and
// freed with this when nobody took it (the job holds it too while it runs).
struct SdlRenderer::PendingRaster {
    std::shared_ptr<const WorkTicket> ticket;
    SDL_Surface* surface = nullptr;
    long asked = 0;
    ~PendingRaster() {
        if (surface) SDL_FreeSurface(surface);
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool smoothOnSoftware) : renderer_(renderer) {
    // SDL's software renderer blends a scaled copy pixel by pixel, several times slower
    // than a 1:1 copy; there, pictures and texts are made at exactly the drawn size.
    SDL_RendererInfo info;
    exactSizes_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    smooth_ = !exactSizes_ || smoothOnSoftware;
    if (exactSizes_) {
        // A window's surface, or an offscreen picture (XRGB8888).
        SDL_Window* window = SDL_RenderGetWindow(renderer);
        const Uint32 target =
            window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_ARGB8888};
        textureFormat_ = WithAlpha(target);
    }
}

SdlRenderer::~SdlRenderer() {
    DropTextures();
}

void SdlRenderer::FinishPictures() {
    for (const auto& [key, job] : pending_) {
        while (!job->ticket->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SdlRenderer::DropTextures() {
    for (auto* map : {&cache_, &turned_}) {
        for (auto& [key, e] : *map) {
            if (e.texture) SDL_DestroyTexture(e.texture);
        }
        map->clear();
    }
    turnedBytes_ = 0;
    for (auto& [size, textures] : pool_) {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    }
    pool_.clear();
    pooledBytes_ = 0;
    rastersOf_.clear();
    for (auto& [key, digits] : digits_) FreeDigits(digits);
    digits_.clear();
    pending_.clear();
    basePixels_.clear();
    sizesSeen_.clear();
    sizeSeen_.clear();
    bakeSeen_.clear();
    sticky_.clear();
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    backdrop_ = nullptr;
    backdropItems_ = 0;
    lastLooks_.clear();
}

void SdlRenderer::Evict() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool stale = it->second.evictable && frame_ - it->second.lastUsed > kEvictAfterFrames;
        // Pixels made in code go with their sprite (its address may be reused).
        const bool orphan = it->first.rfind("px:", 0) == 0 && it->second.owner.expired();
        if (stale || orphan) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            if (!it->second.rasterOf.empty()) {
                auto& list = rastersOf_[it->second.rasterOf];
                std::erase_if(list, [&](const auto& r) { return r.second == it->first; });
                if (list.empty()) rastersOf_.erase(it->second.rasterOf);
            }
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(basePixels_, [this](const auto& kv) { return !cache_.count(kv.first); });
    // Rasters asked for and never taken (the candy went): freed when their job is done.
    std::erase_if(pending_,
                  [this](const auto& kv) { return kv.second->asked < frame_ - kEvictAfterFrames; });
    for (auto it = digits_.begin(); it != digits_.end();) {
        if (frame_ - it->second.lastUsed <= kEvictAfterFrames) {
            ++it;
            continue;
        }
        FreeDigits(it->second);
        it = digits_.erase(it);
    }
    std::erase_if(sizeSeen_, [this](const auto& kv) { return kv.second < frame_ - 1; });
    std::erase_if(sizesSeen_, [this](const auto& kv) { return kv.second.frame < frame_ - 1; });
    std::erase_if(sticky_, [this](const auto& kv) { return kv.second.frame < frame_ - 1; });
    std::erase_if(bakeSeen_, [this](const auto& kv) { return kv.second < frame_ - 1; });
}

void SdlRenderer::EvictTurned() {
    std::vector<std::pair<long, std::string>> idle;
    for (auto it = turned_.begin(); it != turned_.end();) {
        Entry& e = it->second;
        if (frame_ - e.lastUsed > kTurnedKeptFrames) {
            turnedBytes_ -= static_cast<size_t>(e.width) * e.height * 4;
            Recycle(e);
            it = turned_.erase(it);
            continue;
        }
        if (e.lastUsed < frame_) idle.emplace_back(e.lastUsed, it->first);
        ++it;
    }
    if (turnedBytes_ <= turnedBudget_) return;
    // Over the budget: the longest unused go first; what this frame drew stays.
    std::sort(idle.begin(), idle.end());
    for (const auto& [used, key] : idle) {
        if (turnedBytes_ <= turnedBudget_) break;
        auto it = turned_.find(key);
        turnedBytes_ -= static_cast<size_t>(it->second.width) * it->second.height * 4;
        Recycle(it->second);
        turned_.erase(it);
    }
}

void SdlRenderer::FreeDigits(Digits& digits) {
    for (Glyph& g : digits.glyphs) {
        if (g.fill) SDL_DestroyTexture(g.fill);
        if (g.silhouette) SDL_DestroyTexture(g.silhouette);
        g = Glyph{};
    }
}

std::uint64_t SdlRenderer::PoolKey(int w, int h) {
    return static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h);
}

void SdlRenderer::Recycle(Entry& e) {
    // A turned picture's texture, kept for the next one of its size (the same candy a step
    // further on), up to a quarter of the budget.
    const size_t bytes = static_cast<size_t>(e.width) * e.height * 4;
    SDL_TextureAccess access = SDL_TEXTUREACCESS_STATIC;
    int a = 0;
    if (e.texture && SDL_QueryTexture(e.texture, nullptr, &a, nullptr, nullptr) == 0)
        access = static_cast<SDL_TextureAccess>(a);
    if (e.texture && access == SDL_TEXTUREACCESS_STREAMING &&
        pooledBytes_ + bytes <= turnedBudget_ / 4) {
        pool_[PoolKey(e.width, e.height)].push_back(e.texture);
        pooledBytes_ += bytes;
    } else if (e.texture) {
        SDL_DestroyTexture(e.texture);
    }
    e.texture = nullptr;
}

SdlRenderer::Entry& SdlRenderer::Store(const std::string& key, Entry e) {
    Entry& stored = cache_[key];
    stored = std::move(e);
    return stored;
}

void SdlRenderer::NoteSize(const std::string& family, int width) {
    SizesSeen& seen = sizesSeen_[family];
    if (seen.frame != frame_) {
        seen.last = seen.frame == frame_ - 1 ? std::move(seen.now) : std::vector<int>{};
        seen.now.clear();
        seen.frame = frame_;
    }
    if (std::find(seen.now.begin(), seen.now.end(), width) == seen.now.end())
        seen.now.push_back(width);
}

const std::string* SdlRenderer::NearRaster(const std::string& path, int width) const {
    auto it = rastersOf_.find(path);
    if (it == rastersOf_.end()) return nullptr;
    const std::string* best = nullptr;
    int bestWidth = 0;
    for (const auto& [w, key] : it->second) {
        // Down to half its size, or up by a third at most.
        const bool larger = w >= width && w <= 2 * width;
        const bool smaller = w < width && w * 4 >= width * 3;
        if (!larger && !smaller) continue;
        const bool better = !best || (larger && (bestWidth < width || w < bestWidth)) ||
                            (smaller && bestWidth < width && w > bestWidth);
        if (better) {
            best = &key;
            bestWidth = w;
        }
    }
    return best;
}

SdlRenderer::Size SdlRenderer::SizeNow(const std::string& exactKey, const std::string& family,
                                       int width, bool anySize) {
    // A picture (or label) new on screen, or at a size far from any it had in the last
    // frame (another candy of the tier, in the stock), is made at its size at once. Close
    // to one it had (at any size it had, for a label: a text at a new size costs a font at
    // that size), it is on the move: it waits to see whether the size holds.
    bool near = false;
    if (auto it = sizesSeen_.find(family); it != sizesSeen_.end()) {
        const SizesSeen& seen = it->second;
        const std::vector<int>* last = seen.frame == frame_       ? &seen.last
                                       : seen.frame == frame_ - 1 ? &seen.now
                                                                  : nullptr;
        if (last) {
            for (int w : *last) near = near || anySize || std::abs(w - width) * 10 <= width * 3;
        }
    }
    if (!near) return Size::New;
    auto [it, fresh] = sizeSeen_.try_emplace(exactKey, frame_);
    if (fresh) return Size::Moving;
    if (it->second == frame_ - 1) {
        sizeSeen_.erase(it);
        return Size::Held;
    }
    it->second = frame_;
    return Size::Moving;
}

SDL_Texture* SdlRenderer::MakeTexture(SDL_Surface* surface) {
    SDL_Surface* converted = nullptr;
    if (textureFormat_ && surface->format->format != textureFormat_)
        converted = SDL_ConvertSurfaceFormat(surface, textureFormat_, 0);
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, converted ? converted : surface);
    if (converted) SDL_FreeSurface(converted);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Smooth edges when scaled or turned (unless asked otherwise), whatever SDL's hint says.
    SDL_SetTextureScaleMode(t, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}

SDL_Texture* SdlRenderer::MakeTarget(int w, int h, bool opaque) {
    Uint32 format = textureFormat_ ? textureFormat_ : Uint32{SDL_PIXELFORMAT_ARGB8888};
    if (opaque) format = WithoutAlpha(format);
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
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
    // Never destroyed: at exit the workers' pool, made before it, goes after it and waits for
    // the worker that may still be filling it.
    static PreparedPictures* prepared = new PreparedPictures;
    return *prepared;
}
}  // namespace

SdlRenderer::Entry* SdlRenderer::PictureEntry(const std::shared_ptr<Sprite>& sprite, float drawW,
                                              float drawH, std::string* keyOut) {
    PicturePlan plan = PlanPicture(*sprite, drawW, drawH, exactSizes_);
    SDL_Surface* made = nullptr;  // a raster the workers finished
    if (plan.sized && exactSizes_ && !cache_.count(plan.key)) {
        // A size on the move (a candy growing or shrinking): drawn scaled from a raster it
        // already has (a bigger one when there is one), else from one at a rounded size,
        // until the size holds: an animation makes a raster or two, not one a frame. A big
        // candy's raster takes several milliseconds, so the one at the size it comes to
        // hold is made by the workers while the near one stands in.
        const std::string* near = NearRaster(sprite->path, plan.texW);
        auto pending = pending_.find(plan.key);
        if (pending != pending_.end() && pending->second->ticket->finished()) {
            std::swap(made, pending->second->surface);
            pending_.erase(pending);
        } else if (pending != pending_.end() && near) {
            plan.key = *near;
        } else {
            const Size size = SizeNow(plan.key, sprite->path, plan.texW, /*anySize=*/false);
            const auto file = size == Size::Held && near && Workers::ThreadCount() > 0
                                  ? Resources::ResolvePath(sprite->path)
                                  : std::nullopt;
            if (file) {
                auto job = std::make_shared<PendingRaster>();
                job->asked = frame_;
                job->ticket = Workers::Submit(
                    [job, path = *file, plan] { job->surface = LoadPicture(path, plan); });
                pending_[plan.key] = std::move(job);
                plan.key = *near;
            } else if (size == Size::Moving) {
                if (near) {
                    plan.key = *near;
                } else {
                    plan = PlanPicture(*sprite, drawW, drawH, /*exactSizes=*/false);
                }
            }
        }
    }
    if (plan.sized && exactSizes_) NoteSize(sprite->path, plan.texW);
    auto it = cache_.find(plan.key);
    if (it != cache_.end() && sprite->pixels && it->second.owner.lock() != sprite) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
        it = cache_.end();
    }
    if (keyOut) *keyOut = plan.key;
    if (it != cache_.end()) {
        if (made) SDL_FreeSurface(made);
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
    } else if (made) {
        surface = made;
    } else if (const PreparedPicture ready = Prepared().Take(plan.key); ready.surface) {
        surface = ready.surface;
        opaqueKnown = true;
        opaque = ready.opaque;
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
    if (plan.sized && surface) {
        e.rasterOf = sprite->path;
        rastersOf_[sprite->path].emplace_back(surface->w, plan.key);
    }
    if (surface) {
        e.texture = MakeTexture(surface);
        e.width = surface->w;
        e.height = surface->h;
        e.opaque = opaqueKnown ? opaque : IsOpaque(surface);
        SDL_FreeSurface(surface);
    }
    // A failed load is cached too (as no texture), so a broken file is not re-read every frame.
    return &Store(plan.key, std::move(e));
}

const SdlRenderer::Entry* SdlRenderer::Baked(std::string& key, const Entry& base, const Color& c) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "|m%02x%02x%02x%02x", c.R8(), c.G8(), c.B8(), c.A8());
    const std::string k = key + tag;
    if (auto it = cache_.find(k); it != cache_.end()) {
        it->second.lastUsed = frame_;
        key = k;
        return &it->second;
    }
    // Only a tint that holds from one frame to the next: a fade changes it every frame.
    auto [seen, fresh] = bakeSeen_.try_emplace(k, frame_);
    if (fresh || seen->second != frame_ - 1) {
        seen->second = frame_;
        return nullptr;
    }
    bakeSeen_.erase(seen);
    SDL_Texture* t = CopyOf(base, c);
    if (!t) return nullptr;
    Entry e;
    e.texture = t;
    e.width = base.width;
    e.height = base.height;
    e.lastUsed = frame_;
    e.evictable = true;
    e.opaque = base.opaque && c.A8() == 255;
    key = k;
    return &Store(k, std::move(e));
}

const SdlRenderer::Entry* SdlRenderer::Turned(const std::string& key, const Entry& base,
                                              float rotation, int flip, const void* source) {
    // Steps fine enough that the rim is never more than a couple of pixels off.
    const float radius = 0.5f * static_cast<float>(std::max(base.width, base.height));
    const int steps = std::clamp(
        static_cast<int>(std::ceil(2 * std::numbers::pi_v<float> * radius / kTurnRimPixels)), 64,
        4096);
    float turn = std::fmod(rotation, 360.0f);
    if (turn < 0) turn += 360;
    int step = static_cast<int>(std::lround(turn / 360 * steps)) % steps;
    // A candy in a pile that jostles turns a little back and forth: it keeps the step it
    // was drawn at last frame while it stays within one more step of it.
    if (source) {
        Sticky& last = sticky_[source];
        int apart = std::abs(step - last.step) % steps;
        apart = std::min(apart, steps - apart);
        if (last.frame == frame_ - 1 && last.steps == steps && apart <= 1) step = last.step;
        last = {step, steps, frame_};
    }
    if (step == 0 && flip == SDL_FLIP_NONE) return &base;
    const std::string k = key + "|t" + std::to_string(step) + "/" + std::to_string(steps) + "f" +
                          std::to_string(flip);
    if (auto it = turned_.find(k); it != turned_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    const double degrees = 360.0 * step / steps;
    const double rad = degrees * std::numbers::pi / 180;
    const double c = std::fabs(std::cos(rad)), sn = std::fabs(std::sin(rad));
    int w = static_cast<int>(std::ceil(base.width * c + base.height * sn)) + 2;
    int h = static_cast<int>(std::ceil(base.width * sn + base.height * c)) + 2;
    w += (w - base.width) & 1;  // centred on whole pixels
    h += (h - base.height) & 1;
    // Pictures for looking at turn smoothly, SDL's own way; the window's, plainly.
    SDL_Texture* t = smooth_ ? CopyOf(base, Color::White(), w, h, degrees, flip)
                             : TurnPlainly(key, base, w, h, degrees, flip);
    if (!t) return nullptr;
    Entry e;
    e.texture = t;
    e.width = w;
    e.height = h;
    e.lastUsed = frame_;
    turnedBytes_ += static_cast<size_t>(w) * h * 4;
    Entry& stored = turned_[k];
    stored = std::move(e);
    return &stored;
}

SDL_Texture* SdlRenderer::CopyOf(const Entry& base, const Color& mods, int w, int h, double degrees,
                                 int flip) {
    if (w <= 0) w = base.width, h = base.height;
    SDL_Texture* t = MakeTarget(w, h);
    if (!t) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, t);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Copied, not blended: the tint and the alpha go into the pixels as they are.
    SDL_SetTextureBlendMode(base.texture, SDL_BLENDMODE_NONE);
    SetMods(base.texture, mods, true);
    const SDL_Rect d{(w - base.width) / 2, (h - base.height) / 2, base.width, base.height};
    if (degrees == 0 && flip == SDL_FLIP_NONE)
        SDL_RenderCopy(renderer_, base.texture, nullptr, &d);
    else
        SDL_RenderCopyEx(renderer_, base.texture, nullptr, &d, -degrees, nullptr,
                         static_cast<SDL_RendererFlip>(flip));
    SDL_SetRenderTarget(renderer_, target);
    return t;
}

const std::vector<Uint32>& SdlRenderer::PixelsOf(const std::string& key, const Entry& base) {
    std::vector<Uint32>& px = basePixels_[key];
    if (!px.empty()) return px;
    // Textures are not readable: a copy into a target is.
    SDL_Texture* copy = CopyOf(base, Color::White());
    if (!copy) return px;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, copy);
    px.resize(static_cast<size_t>(base.width) * base.height);
    if (SDL_RenderReadPixels(renderer_, nullptr, textureFormat_, px.data(), base.width * 4) != 0)
        px.clear();
    SDL_SetRenderTarget(renderer_, target);
    SDL_DestroyTexture(copy);
    return px;
}

SDL_Texture* SdlRenderer::TurnPlainly(const std::string& key, const Entry& base, int w, int h,
                                      double degrees, int flip) {
    // The window's way: nearest pixels, turned here in one pass over the rows the picture
    // covers. SDL's software turning makes and blends several temporary surfaces a copy.
    const std::vector<Uint32>& src = PixelsOf(key, base);
    if (src.empty()) return nullptr;
    SDL_Texture* t = nullptr;
    if (auto pooled = pool_.find(PoolKey(w, h)); pooled != pool_.end() && !pooled->second.empty()) {
        t = pooled->second.back();
        pooled->second.pop_back();
        pooledBytes_ -= static_cast<size_t>(w) * h * 4;
    } else {
        t = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    TurnNearest(src.data(), base.width, base.height, static_cast<std::uint32_t*>(pixels), w, h,
                pitch, degrees, flip & SDL_FLIP_HORIZONTAL, flip & SDL_FLIP_VERTICAL);
    SDL_UnlockTexture(t);
    return t;
}

namespace {
// A text texture's cache key: the text, its style and its box. The family leaves out the
// sizes: the same label at any size.
// The box a text is laid out in at a pixel size: the item's, scaled with the size.
void TextBox(const DrawItem& item, float size, int* w, int* h) {
    const float ratio = size / std::max(item.pixelSize, 0.01f);
    *w = std::max(1, static_cast<int>(std::lround(item.dest.width * ratio)));
    *h = std::max(1, static_cast<int>(std::lround(item.dest.height * ratio)));
}

std::string TextKey(const DrawItem& item, const TextStyle& style, int boxW, int boxH) {
    char head[64];
    std::snprintf(head, sizeof head, "tx:%d:%d:%dx%d|", style.pixelSize, style.outlinePixels, boxW,
                  boxH);
    return head + TextFamily(item, style);
}
}  // namespace

SDL_Texture* SdlRenderer::TextTexture(const DrawItem& item, int boxW, int boxH, float pixelSize,
                                      int* texW, int* texH) {
    const TextStyle style = StyleOf(item, pixelSize, pixelSize / std::max(item.pixelSize, 0.01f));
    const std::string key = TextKey(item, style, boxW, boxH);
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
    SDL_Surface* s = Prepared().Take(key).surface;
    if (!s) s = FontLibrary::Get().Render(item.text, style, boxW, boxH);
    if (s) {
        e.texture = MakeTexture(s);
        e.width = s->w;
        e.height = s->h;
        SDL_FreeSurface(s);
    }
    const Entry& stored = Store(key, std::move(e));
    *texW = stored.width;
    *texH = stored.height;
    return stored.texture;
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

namespace {
// The size a picture is rasterised at: its drawn size, or for a nine-slice the whole picture
// at its border's scale, so corners come out crisp. Preparing ahead uses it too, so that the
// pictures made early are the ones drawing looks up.
std::pair<float, float> RasterSize(const DrawItem& item) {
    if (!item.sliced) return {item.dest.width, item.dest.height};
    return {item.sprite->pictureWidth * item.borderScale,
            item.sprite->pictureHeight * item.borderScale};
}
}  // namespace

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

size_t SdlRenderer::PrepareBackdrop(const DrawList& list, const SDL_Rect& area) {
    // Only big layers: small pictures are cheap to draw and likely to move.
    const float big = 0.25f * static_cast<float>(area.w) * static_cast<float>(area.h);
    std::vector<ItemLook> looks;
    for (const DrawItem& item : list.items) {
        if (item.kind != DrawItem::Kind::Picture || !item.sprite) break;
        if (item.dest.width * item.dest.height < big) break;
        looks.push_back({item.sprite, item.sprite->version, item.dest, item.rotation, item.color,
                         item.flipX, item.flipY, item.sliced, item.borderScale, item.fill});
    }
    size_t same = 0;
    if (area.w == lastAreaW_ && area.h == lastAreaH_ && list.background == lastBackground_) {
        while (same < looks.size() && same < lastLooks_.size() && looks[same] == lastLooks_[same])
            ++same;
    }
    // Nothing in common with the last frame: a new scene or layout; count afresh. Else the
    // run only ever shortens, so a layer that moved once (the guide) stays out of it.
    if (same == 0) {
        steadyItems_ = looks.size();
        steadyFrames_ = 0;
    } else {
        steadyItems_ = std::min(steadyItems_, same);
        ++steadyFrames_;
    }
    lastLooks_ = std::move(looks);
    lastAreaW_ = area.w;
    lastAreaH_ = area.h;
    lastBackground_ = list.background;
    if (steadyItems_ < 2 || steadyFrames_ < kSteadyBackdropFrames) {
        if (backdrop_) SDL_DestroyTexture(backdrop_);
        backdrop_ = nullptr;
        backdropItems_ = 0;
        return 0;
    }
    if (backdrop_ && backdropItems_ == steadyItems_ && backdropW_ == area.w && backdropH_ == area.h)
        return backdropItems_;
    if (backdrop_ && (backdropW_ != area.w || backdropH_ != area.h)) {
        SDL_DestroyTexture(backdrop_);
        backdrop_ = nullptr;
    }
    if (!backdrop_) backdrop_ = MakeTarget(area.w, area.h, /*opaque=*/true);
    if (!backdrop_) return 0;
    backdropW_ = area.w;
    backdropH_ = area.h;
    backdropItems_ = steadyItems_;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, backdrop_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, list.background.R8(), list.background.G8(),
                           list.background.B8(), 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect inside{0, 0, area.w, area.h};
    for (size_t i = 0; i < backdropItems_; ++i) DrawPicture(list.items[i], inside);
    SDL_SetRenderTarget(renderer_, target);
    return backdropItems_;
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
    size_t first = 0;
    if (exactSizes_) {
        // Turned pictures may take twice the bytes of the drawing area.
        turnedBudget_ = 2 * static_cast<size_t>(area.w) * area.h * 4;
        first = PrepareBackdrop(list, area);
    }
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

std::size_t SdlRenderer::PreparedPicturesWaiting() {
    return Prepared().Size();
}

namespace {
bool RasterisedPicture(const DrawItem& item) {
    return item.kind == DrawItem::Kind::Picture && !item.sprite->pixels && item.color.A8() > 0;
}

// Rasterising jobs, on the workers, for the pictures of the list that skip does not hold
// yet; each goes to the prepared store for a renderer to take.
void AddPictureJobs(const DrawList& list, bool exact, std::unordered_set<std::string>& skip,
                    Preparation& work) {
    for (const DrawItem& item : list.items) {
        if (!RasterisedPicture(item)) continue;
        const auto [w, h] = RasterSize(item);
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
}
}  // namespace

void SdlRenderer::PrepareActiveScene(Preparation& work, bool exactSizes) {
    DrawList now;
    now.Build();
    std::unordered_set<std::string> skip;
    AddPictureJobs(now, exactSizes, skip, work);
    // The texts too, all on one worker: the font library is used by one thread at a time,
    // and the game thread keeps off it until the work is done.
    struct TextJob {
        std::string key, text;
        TextStyle style;
        int w = 0, h = 0;
    };
    std::vector<TextJob> texts;
    for (const DrawItem& item : now.items) {
        if (item.kind != DrawItem::Kind::Text || item.text.empty() || item.color.A8() == 0)
            continue;
        TextJob t;
        const float px = TextRasterPixels(item, exactSizes);
        TextBox(item, px, &t.w, &t.h);
        t.style = StyleOf(item, px, px / std::max(item.pixelSize, 0.01f));
        t.key = TextKey(item, t.style, t.w, t.h);
        t.text = item.text;
        if (!skip.insert(t.key).second) continue;
        texts.push_back(std::move(t));
    }
    if (texts.empty()) return;
    FontLibrary::HoldLogLines();  // until the host has waited for the work
    work.AddBackground(
        "texts", 1000.0 * texts.size(), [texts = std::move(texts), language = Text::language()] {
            FontLibrary::Get().SetLanguage(language);  // as the first frame sets it
            for (const TextJob& t : texts) {
                if (SDL_Surface* s = FontLibrary::Get().Render(t.text, t.style, t.w, t.h))
                    Prepared().Put(t.key, s, /*opaque=*/false);
            }
        });
}

void SdlRenderer::TakePrepared(bool exactSizes) {
    if (exactSizes != exactSizes_) {
        Prepared().Clear();  // made at sizes this renderer does not draw
        return;
    }
    DrawList now;
    now.Build();
    for (const DrawItem& item : now.items) {
        if (RasterisedPicture(item)) {
            const auto [w, h] = RasterSize(item);
            PictureEntry(item.sprite, w, h, nullptr);
        } else if (item.kind == DrawItem::Kind::Text && !item.text.empty() && item.color.A8() > 0) {
            const float px = TextRasterPixels(item, exactSizes_);
            int w = 0, h = 0, texW = 0, texH = 0;
            TextBox(item, px, &w, &h);
            TextTexture(item, w, h, px, &texW, &texH);
        }
    }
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
        for (const DrawItem& item : now.items) {
            if (item.kind != DrawItem::Kind::Picture || item.sprite->pixels) continue;
            const auto [w, h] = RasterSize(item);
            skip.insert(PlanPicture(*item.sprite, w, h, exact).key);
        }
        Prepared().Clear();
        std::map<std::pair<int, int>, std::string> textsByStyle;
        for (const DrawItem& item : next.items) {
            if (item.kind != DrawItem::Kind::Text) continue;
            const float px = TextRasterPixels(item, exact);
            const TextStyle style = StyleOf(item, px, px / std::max(item.pixelSize, 0.01f));
            textsByStyle[{style.pixelSize, style.outlinePixels}] += item.text + " ";
        }
        AddPictureJobs(next, exact, skip, work);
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
