// Draws a frame's DrawList with an SDL_Renderer: pictures rasterised from SVG at the size
// they are shown (cached per picture and size), PNGs, pixels made in code, nine-slices,
// texts through the font layer (cached per text, style and box).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Surface;

class SdlRenderer {
  public:
    // The renderer stays the caller's; it must outlive this object. On SDL's software
    // renderer smooth turning costs about four times a plain turn; a window that has no
    // GPU turns it off for its frame rate, pictures for looking at keep it.
    explicit SdlRenderer(SDL_Renderer* renderer, bool smoothOnSoftware = true);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the target, fills the drawing area (output pixels, Screen::width × height)
    // with the list's background and draws the items into it.
    void Draw(const DrawList& list, const SDL_Rect& area);
    // Frees every cached texture; they are rebuilt on demand (after a render-target or
    // device reset, or when the language changes).
    void DropTextures();
    std::size_t CachedTextures() const { return cache_.size(); }

    // Adds a scene preparer (SceneManager::AddPreparer) that rasterises, on worker threads,
    // the pictures a scene loaded in the background will draw at the screen's size, and
    // opens the fonts at the sizes its texts use, so that scene's first frame finds them
    // made. With a renderer, what it has already (or will make for the scene on screen now)
    // is skipped; without one, the pictures are made for the offscreen renderer of a
    // headless screenshot. Returns the id for SceneManager::RemovePreparer.
    static int AddScenePreparer(SdlRenderer* renderer);
    // Pictures made by preparation that no renderer has taken yet.
    static std::size_t PreparedPicturesWaiting();

    // Colour of the bars around a letterboxed drawing area.
    static constexpr unsigned kLetterboxColor = 0x2B2320;

  private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        long lastUsed = 0;
        bool evictable = false;       // sized pictures and texts come and go with animations
        bool opaque = false;          // every pixel fully opaque
        std::weak_ptr<Sprite> owner;  // for pixels made in code
    };
    SDL_Texture* MakeTexture(SDL_Surface* surface);
    Entry* PictureEntry(const std::shared_ptr<Sprite>& sprite, float drawW, float drawH);
    SDL_Texture* TextTexture(const DrawItem& item, int boxW, int boxH, float pixelSize, int* texW,
                             int* texH);
    void Copy(SDL_Texture* tex, int texW, int texH, const SDL_Rect* src, const SDL_FRect& dst,
              float rotation, int flip);
    void DrawPicture(const DrawItem& item, const SDL_Rect& area);
    void DrawText(const DrawItem& item, const SDL_Rect& area);
    void Evict();

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, Entry> cache_;
    std::unordered_map<std::string, bool> missing_;  // paths already reported
    long frame_ = 0;
    int languageVersion_ = -1;
    bool exactSizes_ = false;
    bool smooth_ = true;
};
