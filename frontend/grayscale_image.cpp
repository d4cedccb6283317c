// A grey copy of an image's picture.
#include "frontend/grayscale_image.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/picture_pixels.h"
#include "platform/scene/preparation.h"

PixelImage GrayscaleOf(const PixelImage& source) {
    PixelImage grey;
    grey.width = source.width;
    grey.height = source.height;
    grey.rgba.resize(source.rgba.size());
    for (size_t i = 0; i < source.rgba.size(); ++i) {
        const std::uint32_t p = source.rgba[i];
        const float r = ((p >> 24) & 0xFF) / 255.0f, g = ((p >> 16) & 0xFF) / 255.0f,
                    b = ((p >> 8) & 0xFF) / 255.0f;
        const float y = 0.3f * r + 0.59f * g + 0.11f * b;
        const auto v = static_cast<std::uint32_t>(std::lround(std::clamp(y, 0.0f, 1.0f) * 255));
        grey.rgba[i] = (v << 24) | (v << 16) | (v << 8) | (p & 0xFF);
    }
    return grey;
}

namespace {
// The locked levels show the same few candies: each grey picture is made once and shared
// while any image shows it. Keyed by the picture file, its pixel size and the sprite's size;
// the colour pixels it was made from are not kept.
struct GreyPicture {
    std::string key;
    Vector2 size;
    std::weak_ptr<Sprite> grey;
};
std::vector<GreyPicture>& GreyPictures() {
    static std::vector<GreyPicture> pictures;
    return pictures;
}

std::string KeyOf(const Sprite& s) {
    return s.path + "@" + std::to_string(s.pictureWidth) + "x" + std::to_string(s.pictureHeight);
}
}  // namespace

void GrayscaleImage::Start() {
    if (!image || !image->sprite) return;
    const Sprite& source = *image->sprite;
    // A picture given as pixels comes back as a fresh copy each time: nothing to share.
    const bool shared = !source.pixels;
    const std::string key = shared ? KeyOf(source) : std::string();
    auto& pictures = GreyPictures();
    std::erase_if(pictures, [](const GreyPicture& p) { return p.grey.expired(); });
    if (shared) {
        for (const GreyPicture& p : pictures) {
            if (p.key == key && p.size == source.size) {
                image->sprite = p.grey.lock();
                return;
            }
        }
    }
    const std::shared_ptr<const PixelImage> pixels = ReadPicturePixels(source);
    if (!pixels) return;
    const Vector2 size = source.size;
    // The whole new picture, centred where the old one was (the old one may go with it).
    image->sprite = Sprite::FromPixels(source.name + " (grey)",
                                       std::make_shared<PixelImage>(GrayscaleOf(*pixels)), size);
    if (shared) pictures.push_back({key, size, image->sprite});
}

void GrayscaleImage::Prepare(Preparation& work) {
    if (!image || !image->sprite) return;
    const Sprite& source = *image->sprite;
    if (auto job = PicturePixelsJob(source))
        work.AddBackground("pictures", 0.045 * source.pictureWidth * source.pictureHeight,
                           std::move(job));
}
