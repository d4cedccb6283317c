// The renderer's texture cache: textures by key, evicted when unused for a while, the
// pool of same-sized targets the software path reuses, and the sizes seen on the move.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/sdl/sdl_renderer_parts.h"

using namespace renderer_parts;

namespace {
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
}  // namespace

namespace renderer_parts {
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
}  // namespace renderer_parts

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool smoothOnSoftware) : renderer_(renderer) {
    // SDL's software renderer blends a scaled copy pixel by pixel, several times slower
    // than a 1:1 copy; there, pictures and texts are made at exactly the drawn size.
    SDL_RendererInfo info;
    exactSizes_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    smooth_ = !exactSizes_ || smoothOnSoftware;
    targets_ = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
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
