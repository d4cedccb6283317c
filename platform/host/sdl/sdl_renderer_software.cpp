// What SDL's software renderer keeps so the next frames cost less: lasting tints baked
// into copies, pictures turned by angle step; and the steady background layers combined
// into one opaque backdrop, which a GPU renderer that draws into textures keeps too.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/sdl/picture_turning.h"
#include "platform/host/sdl/sdl_renderer_parts.h"

using namespace renderer_parts;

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
