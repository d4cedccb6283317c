// Pictures read back into pixels through SDL_image, cached by path and size.
#include "platform/graphics/picture_pixels.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/log.h"
#include "platform/base/resources.h"
#include "platform/host/sdl/svg_strokes.h"

namespace {
// The pixels are shared while someone holds them, not kept for the run: a picture read
// ahead waits in `made` for its first read, then lives as long as its readers do.
struct Cache {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<const PixelImage>> pictures;
    std::map<std::string, std::shared_ptr<const PixelImage>> made;
    std::set<std::string> reported;
    std::set<std::string> ahead;  // a job to read it is out
};

// Under the cache's lock: the pixels someone holds or that were read ahead, else null.
std::shared_ptr<const PixelImage> FindLocked(Cache& cache, const std::string& key) {
    if (auto it = cache.made.find(key); it != cache.made.end()) {
        std::shared_ptr<const PixelImage> px = std::move(it->second);
        cache.made.erase(it);
        cache.pictures[key] = px;
        return px;
    }
    auto it = cache.pictures.find(key);
    return it != cache.pictures.end() ? it->second.lock() : nullptr;
}
Cache& Pictures() {
    // Never destroyed: at exit the workers' pool, made before it, goes after it and waits for
    // the worker that may still be filling it.
    static Cache* cache = new Cache;
    return *cache;
}

std::string KeyOf(const std::string& path, int w, int h) {
    return path + "@" + std::to_string(w) + "x" + std::to_string(h);
}

bool IsSvg(const std::string& path) {
    return path.size() >= 4 && SDL_strcasecmp(path.c_str() + path.size() - 4, ".svg") == 0;
}

// Rasterises the file (already resolved inside the resources) into RGBA pixels.
std::shared_ptr<const PixelImage> Rasterise(const std::string& file, bool svg, int w, int h) {
    SDL_Surface* loaded = nullptr;
    if (svg) {
        loaded = LoadSizedSvg(file, w, h);
    } else {
        loaded = IMG_Load(file.c_str());
    }
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    auto px = std::make_shared<PixelImage>();
    px->width = rgba->w;
    px->height = rgba->h;
    px->rgba.resize(static_cast<size_t>(rgba->w) * rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(px->rgba.data() + static_cast<size_t>(y) * rgba->w,
                    static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_FreeSurface(rgba);
    return px;
}

struct Source {
    std::string key, file;
    bool svg = false;
    int w = 0, h = 0;
};

// Where a resource picture is read from; false when it is not a file inside the resources.
bool Locate(const Sprite& sprite, Source& out) {
    out.svg = IsSvg(sprite.path);
    out.w = std::max(1, static_cast<int>(sprite.pictureWidth));
    out.h = std::max(1, static_cast<int>(sprite.pictureHeight));
    out.key = KeyOf(sprite.path, out.w, out.h);
    const auto file = Resources::ResolvePath(sprite.path);
    if (!file) return false;
    out.file = *file;
    return true;
}
}  // namespace

std::shared_ptr<const PixelImage> ReadPicturePixels(const Sprite& sprite) {
    if (sprite.pixels) return std::make_shared<PixelImage>(*sprite.pixels);
    Cache& cache = Pictures();
    Source source;
    const bool found = Locate(sprite, source);
    {
        std::lock_guard lock(cache.mutex);
        if (auto px = FindLocked(cache, source.key)) return px;
    }
    std::shared_ptr<const PixelImage> px =
        found ? Rasterise(source.file, source.svg, source.w, source.h) : nullptr;
    std::lock_guard lock(cache.mutex);
    if (auto other = FindLocked(cache, source.key)) return other;  // read beside us
    if (px) {
        cache.pictures[source.key] = px;
    } else if (cache.reported.insert(source.key).second) {
        Log::Warning("Picture " + sprite.path + " cannot be read back into pixels");
    }
    return px;
}

std::function<void()> PicturePixelsJob(const Sprite& sprite) {
    if (sprite.pixels) return {};
    Source source;
    if (!Locate(sprite, source)) return {};
    {
        Cache& cache = Pictures();
        std::lock_guard lock(cache.mutex);
        auto it = cache.pictures.find(source.key);
        if (cache.made.count(source.key) || (it != cache.pictures.end() && !it->second.expired()))
            return {};
        if (!cache.ahead.insert(source.key).second) return {};
    }
    return [source] {
        std::shared_ptr<const PixelImage> px =
            Rasterise(source.file, source.svg, source.w, source.h);
        Cache& cache = Pictures();
        std::lock_guard lock(cache.mutex);
        cache.ahead.erase(source.key);
        auto it = cache.pictures.find(source.key);
        if (px && (it == cache.pictures.end() || it->second.expired()))
            cache.made.emplace(source.key, px);
    };
}
