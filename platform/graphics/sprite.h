// Pictures: an SVG or PNG resource drawn at the size it is shown, or pixels made or
// changed in code. A sprite knows its size in world units; the renderer caches its
// texture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/vector.h"

// RGBA pixels that code can read and write, then turn into a new picture.
struct PixelImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, row 0 at the top

    std::uint32_t Get(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
    void Set(int x, int y, std::uint32_t v) { rgba[static_cast<size_t>(y) * width + x] = v; }
};

class Sprite {
  public:
    std::string name;
    std::string path;                    // under resources/, e.g. "art/candies/classic/2.svg"
    std::shared_ptr<PixelImage> pixels;  // when made in code (path empty)
    Vector2 size{1, 1};                  // world units at scale 1
    // Nine-slice border in picture pixels (left, bottom, right, top) for rounded panels.
    float border[4] = {0, 0, 0, 0};
    float pictureWidth = 256, pictureHeight = 256;  // the picture's own pixel size (view box)
    int version = 0;                                // bumped when pixels change

    static std::shared_ptr<Sprite> FromResource(std::string name, std::string path, Vector2 size,
                                                float pictureW = 256, float pictureH = 256) {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        s->path = std::move(path);
        s->size = size;
        s->pictureWidth = pictureW;
        s->pictureHeight = pictureH;
        return s;
    }
    static std::shared_ptr<Sprite> FromPixels(std::string name, std::shared_ptr<PixelImage> px,
                                              Vector2 size) {
        auto s = std::make_shared<Sprite>();
        s->name = std::move(name);
        s->pixels = std::move(px);
        s->size = size;
        s->pictureWidth = static_cast<float>(s->pixels->width);
        s->pictureHeight = static_cast<float>(s->pixels->height);
        return s;
    }
    // Half the size: the bounds' extents, as a sprite renderer reports them.
    Vector2 extents() const { return {size.x * 0.5f, size.y * 0.5f}; }
};
