// The software-rendered offscreen target.
#include "platform/host/sdl/offscreen_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/base/log.h"
#include "platform/graphics/sprite.h"
#include "platform/host/draw_list.h"
#include "platform/host/sdl/png_file.h"
#include "platform/host/sdl/sdl_renderer.h"
#include "platform/scene/screen.h"

// Scenes are drawn by SDL's software renderer into a surface in memory, which ReadPixels and
// SavePng then read. DrawScene builds a draw list and passes it to Draw; both replace the global
// Screen size while they work and put it back. Construction stops at the first failure and leaves
// renderer_ null, which makes the drawing calls return false.
OffscreenRenderer::OffscreenRenderer(int width, int height, bool smooth)
    : width_(width), height_(height) {
    // Opaque, as a window's surface: what is drawn blends onto it, and a picture of it has
    // no see-through pixels (SDL's fast blending rounds the alpha it keeps down).
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface_) {
        Log::Warning(std::string("Offscreen picture could not be made: ") + SDL_GetError());
        return;
    }
    sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdlRenderer_) {
        Log::Warning(std::string("Software renderer could not be made: ") + SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, smooth);
}

OffscreenRenderer::~OffscreenRenderer() {
    // Released in reverse order of creation: renderer_ works through sdlRenderer_, which in turn
    // draws into surface_.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool OffscreenRenderer::DrawScene() {
    if (!renderer_) return false;
    const int oldW = Screen::width, oldH = Screen::height;
    Screen::width = width_;
    Screen::height = height_;
    DrawList list;
    list.Build();
    // The old size returns before Draw, which saves and sets it again for itself.
    Screen::width = oldW;
    Screen::height = oldH;
    return Draw(list);
}

bool OffscreenRenderer::Draw(const DrawList& list) {
    if (!renderer_) return false;
    const int oldW = Screen::width, oldH = Screen::height;
    Screen::width = width_;
    Screen::height = height_;
    const SDL_Rect area{0, 0, width_, height_};
    renderer_->Draw(list, area);
    // SDL queues drawing commands; presenting carries them out, so the surface holds the whole
    // frame afterwards.
    SDL_RenderPresent(sdlRenderer_);
    Screen::width = oldW;
    Screen::height = oldH;
    return true;
}

bool OffscreenRenderer::ReadPixels(PixelImage& out) const {
    if (!surface_) return false;
    out.width = width_;
    out.height = height_;
    out.rgba.resize(static_cast<size_t>(width_) * height_);
    // Output rows are packed, 400 bytes for a width of 100, whatever pitch the surface has.
    return SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels,
                             surface_->pitch, SDL_PIXELFORMAT_RGBA8888, out.rgba.data(),
                             width_ * 4) == 0;
}

bool OffscreenRenderer::SavePng(const std::string& path) const {
    return surface_ && WritePngFile(surface_, path);
}

std::size_t OffscreenRenderer::CachedTextures() const {
    return renderer_ ? renderer_->CachedTextures() : 0;
}

void OffscreenRenderer::FinishPictures() {
    if (renderer_) renderer_->FinishPictures();
}
