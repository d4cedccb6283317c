// A grey copy of an image's picture.
#include "frontend/grayscale_image.h"

#include <cmath>

#include "platform/picture_pixels.h"
#include "platform/preparation.h"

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

void GrayscaleImage::Start() {
    if (!image || !image->sprite) return;
    const Sprite& source = *image->sprite;
    const std::shared_ptr<const PixelImage> pixels = ReadPicturePixels(source);
    if (!pixels) return;
    // The whole new picture, centred where the old one was.
    image->sprite = Sprite::FromPixels(
        source.name + " (grey)", std::make_shared<PixelImage>(GrayscaleOf(*pixels)), source.size);
}

void GrayscaleImage::Prepare(Preparation& work) {
    if (!image || !image->sprite) return;
    const Sprite& source = *image->sprite;
    if (auto job = PicturePixelsJob(source))
        work.AddBackground("pictures", 0.045 * source.pictureWidth * source.pictureHeight,
                           std::move(job));
}
