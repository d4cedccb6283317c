// Pictures and texts made into textures: SVGs rasterised at the size they are drawn (by
// the workers while a size holds), PNGs, pixels made in code, text renders; and the
// preparation that makes a coming scene's pictures and texts ahead on worker threads.
#include "platform/host/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/resources.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/workers.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_renderer_parts.h"
#include "platform/host/sdl/svg_strokes.h"
#include "platform/scene/preparation.h"
#include "platform/scene/scene.h"

using namespace renderer_parts;

namespace {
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
    SDL_Surface* surface = LoadSizedSvg(file, plan.texW, plan.texH);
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

namespace renderer_parts {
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

std::pair<float, float> RasterSize(const DrawItem& item) {
    if (!item.sliced) return {item.dest.width, item.dest.height};
    return {item.sprite->pictureWidth * item.borderScale,
            item.sprite->pictureHeight * item.borderScale};
}
}  // namespace renderer_parts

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
            pending->second->drawnFor = frame_;
            plan.key = *near;
        } else {
            const Size size = SizeNow(plan.key, sprite->path, plan.texW, /*anySize=*/false);
            const auto file = size == Size::Held && near && Workers::ThreadCount() > 0
                                  ? Resources::ResolvePath(sprite->path)
                                  : std::nullopt;
            if (file) {
                auto job = std::make_shared<PendingRaster>();
                job->asked = job->drawnFor = frame_;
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

void SdlRenderer::FinishPictures() {
    for (const auto& [key, job] : pending_) {
        while (!job->ticket->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::size_t SdlRenderer::PreparedPicturesWaiting() {
    return Prepared().Size();
}

void SdlRenderer::DropPreparedPictures() {
    Prepared().Clear();
}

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

bool SdlRenderer::Settled() const {
    // A stand-in drawn this frame for an exact raster on the way (made next frame, or by the
    // workers) will be replaced by it: the same list draws another picture then.
    const auto standIn = [this](const auto& kv) { return kv.second->drawnFor == frame_; };
    const auto moving = [this](const auto& kv) { return kv.second == frame_; };
    // Data that came late for the texts drawn (a face, the Japanese dictionary) draws them
    // again, however still the screen is.
    if (facesVersion_ != FontLibrary::Get().FacesVersion() ||
        breakDataVersion_ != TextBoundaries::DataVersion())
        return false;
    return std::none_of(pending_.begin(), pending_.end(), standIn) &&
           std::none_of(sizeSeen_.begin(), sizeSeen_.end(), moving);
}
