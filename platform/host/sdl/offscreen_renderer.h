// Draws the active scene into an offscreen picture through SDL's software renderer: no
// window or display needed (headless screenshots, tests, benchmarks). The texture cache
// lives as long as the object, so later frames cost what a running game's frames cost.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct PixelImage;
struct SDL_Surface;
struct SDL_Renderer;
class SdlRenderer;
class DrawList;

class OffscreenRenderer {
  public:
    // smooth: turned pictures get smooth edges (about four times the cost of plain turns).
    OffscreenRenderer(int width, int height, bool smooth = true);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    // Builds the draw list with Screen set to this size (restored after) and draws it.
    bool DrawScene();
    // Draws a list built earlier (a recorded frame), with Screen set to this size.
    bool Draw(const DrawList& list);
    bool ReadPixels(PixelImage& out) const;
    bool SavePng(const std::string& path) const;
    // Pictures and texts the renderer holds rasterised (for tests and tools).
    std::size_t CachedTextures() const;
    // Waits for the pictures being rasterised in the background (a size that came to hold
    // after an animation); the next frame draws them.
    void FinishPictures();

  private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};
