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

namespace {
struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const PixelImage>> pictures;
    std::set<std::string> reported;
    std::set<std::string> ahead;  // a job to read it is out
};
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
        if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
            loaded = IMG_LoadSizedSVG_RW(rw, w, h);
            SDL_RWclose(rw);
        }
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
        auto it = cache.pictures.find(source.key);
        if (it != cache.pictures.end()) return it->second;
    }
    std::shared_ptr<const PixelImage> px =
        found ? Rasterise(source.file, source.svg, source.w, source.h) : nullptr;
    std::lock_guard lock(cache.mutex);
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
        std::lock_guard lock(Pictures().mutex);
        if (Pictures().pictures.count(source.key)) return {};
        if (!Pictures().ahead.insert(source.key).second) return {};
    }
    return [source] {
        std::shared_ptr<const PixelImage> px =
            Rasterise(source.file, source.svg, source.w, source.h);
        std::lock_guard lock(Pictures().mutex);
        if (px) Pictures().pictures.emplace(source.key, px);
    };
}
