// Draws a frame's DrawList with an SDL_Renderer: pictures rasterised from SVG at the size
// they are shown (cached per picture and size), PNGs, pixels made in code, nine-slices,
// texts through the font layer (cached per text, style and box). On SDL's software
// renderer, where every blended pixel costs, it also keeps what the next frames reuse: the
// steady background layers combined into one picture, lasting tints baked in, turned
// pictures by angle step, numbers drawn from their glyphs while they change, and sizes on
// the move drawn from rasters it has.
//
// Its work lives in one file per concern: sdl_renderer_cache.cpp (the texture cache, its
// eviction and the pool of targets), sdl_renderer_rasters.cpp (pictures and texts made into
// textures, and the preparation of a coming scene), sdl_renderer_software.cpp (the software
// path's baked, turned and combined pictures), sdl_renderer_numbers.cpp (numbers from their
// glyphs) and sdl_renderer_draw.cpp (the draw loop). sdl_renderer_parts.h is what they share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Surface;
struct TextStyle;
class Preparation;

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
    // Whether drawing the last frame's list again would give the same picture: true unless
    // that frame drew a picture or label scaled while its exact raster is on the way.
    bool Settled() const;
    // Waits for the pictures being rasterised in the background; the next frame draws them.
    void FinishPictures();

    // Adds a scene preparer (SceneManager::AddPreparer) that rasterises, on worker threads,
    // the pictures a scene loaded in the background will draw at the screen's size, and
    // opens the fonts at the sizes its texts use, so that scene's first frame finds them
    // made. With a renderer, what it has already (or will make for the scene on screen now)
    // is skipped; without one, the pictures are made for the offscreen renderer of a
    // headless screenshot. Returns the id for SceneManager::RemovePreparer.
    static int AddScenePreparer(SdlRenderer* renderer);
    // The pictures and texts of the scene on screen now, made before any renderer exists:
    // a window's first scene, while SDL opens the window and its renderer. exactSizes: the
    // sizes SDL's software renderer takes (false: a GPU's). Nothing may use the fonts
    // until the work is done (then FontLibrary::ReleaseLogLines); TakePrepared makes them
    // textures (or lets them go, made for the other kind).
    static void PrepareActiveScene(Preparation& work, bool exactSizes);
    void TakePrepared(bool exactSizes);
    // Pictures made by preparation that no renderer has taken yet.
    static std::size_t PreparedPicturesWaiting();
    // Lets them go (a run that starts over: each test of one process).
    static void DropPreparedPictures();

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
        std::string rasterOf;         // a sized raster: the picture's path
    };
    // What a picture item puts on screen, to tell a frame's backdrop from the last one's.
    struct ItemLook {
        std::shared_ptr<Sprite> sprite;  // held, so no other picture takes its address
        int version;
        Rect dest;
        float rotation;
        Color color;
        bool flipX, flipY, sliced;
        float borderScale, fill;
        bool operator==(const ItemLook&) const = default;
    };

    // The texture cache (sdl_renderer_cache.cpp).
    SDL_Texture* MakeTexture(SDL_Surface* surface);
    SDL_Texture* MakeTarget(int w, int h, bool opaque = false);
    static std::uint64_t PoolKey(int w, int h);
    void Recycle(Entry& e);
    Entry& Store(const std::string& key, Entry e);
    void Evict();
    void EvictTurned();
    // Whether a size not rasterised yet is new on screen (made now), on the move (drawn
    // scaled) or has held since the last frame after moving.
    enum class Size { New, Moving, Held };
    Size SizeNow(const std::string& exactKey, const std::string& family, int width, bool anySize);
    void NoteSize(const std::string& family, int width);
    // A raster of the picture near that width to draw scaled; null when there is none.
    const std::string* NearRaster(const std::string& path, int width) const;

    // Rasters (sdl_renderer_rasters.cpp).
    Entry* PictureEntry(const std::shared_ptr<Sprite>& sprite, float drawW, float drawH,
                        std::string* keyOut);
    SDL_Texture* TextTexture(const DrawItem& item, int boxW, int boxH, float pixelSize, int* texW,
                             int* texH);

    // The software path's pictures (sdl_renderer_software.cpp).
    // key: the base's; becomes the baked copy's when there is one.
    const Entry* Baked(std::string& key, const Entry& base, const Color& color);
    // source: the item's component, which keeps its step while it jostles (null: none).
    const Entry* Turned(const std::string& key, const Entry& base, float rotation, int flip,
                        const void* source);
    // A target of w × h (the base's size when 0) holding the base copied with its tint into
    // the middle, turned by degrees (counter-clockwise) and flipped.
    SDL_Texture* CopyOf(const Entry& base, const Color& mods, int w = 0, int h = 0,
                        double degrees = 0, int flip = 0);
    SDL_Texture* TurnPlainly(const std::string& key, const Entry& base, int w, int h,
                             double degrees, int flip);
    const std::vector<std::uint32_t>& PixelsOf(const std::string& key, const Entry& base);
    // Builds the combined picture of the frame's steady first items when it is due; how
    // many items it holds (0: none, draw them all).
    size_t PrepareBackdrop(const DrawList& list, const SDL_Rect& area);

    // Numbers from glyphs (sdl_renderer_numbers.cpp).
    // Glyphs of a number's characters in one style at one size.
    struct Glyph {
        SDL_Texture* fill = nullptr;
        SDL_Texture* silhouette = nullptr;  // the outline with the glyph filled in its colour
        int width = 0, height = 0, advance = 0;
        bool made = false;
    };
    struct Digits {
        std::array<Glyph, 128> glyphs;
        int height = 0;
        long lastUsed = 0;
    };
    // Draws a number from its glyphs at the nearest atlas size (scaled); false when it
    // cannot (the full layout would wrap it, or a glyph is missing).
    bool DrawNumber(const DrawItem& item, const TextStyle& exact, int boxW, int boxH,
                    const SDL_FRect& dst);
    void MakeGlyph(Digits& digits, Glyph& g, char c, const TextStyle& style);
    static void FreeDigits(Digits& digits);

    // The draw loop (sdl_renderer_draw.cpp).
    void Copy(SDL_Texture* tex, int texW, int texH, const SDL_Rect* src, const SDL_FRect& dst,
              float rotation, int flip);
    void DrawPicture(const DrawItem& item, const SDL_Rect& area);
    void DrawText(const DrawItem& item, const SDL_Rect& area);
    void DrawSolid(const DrawItem& item, const SDL_Rect& area);

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, Entry> cache_;
    std::unordered_map<std::string, bool> missing_;  // paths already reported
    long frame_ = 0;
    int languageVersion_ = -1;
    int breakDataVersion_ = 0;  // TextBoundaries::DataVersion of the texts drawn
    int facesVersion_ = 0;      // FontLibrary::FacesVersion of the texts drawn
    bool exactSizes_ = false;
    bool targets_ = false;  // the renderer draws into textures (the backdrop)
    bool smooth_ = true;

    // On the software renderer only. Pictures are converted once to the target's byte
    // order, so blending needs no swizzle.
    unsigned textureFormat_ = 0;
    // A tint or see-through alpha that stays (the jar's glass) is baked into a copy of the
    // picture, so the copy blends on SDL's fast path: first seen, then baked when seen again.
    std::unordered_map<std::string, long> bakeSeen_;
    // Turned pictures by angle step, so a candy at rest is not turned again every frame
    // (SDL's software turning makes a temporary surface per copy). Kept within a budget of
    // bytes; what the last frame drew stays.
    std::unordered_map<std::string, Entry> turned_;
    size_t turnedBytes_ = 0, turnedBudget_ = 0;
    struct Sticky {
        int step = 0, steps = 0;
        long frame = -1;
    };
    std::unordered_map<const void*, Sticky> sticky_;  // the step each item was drawn at
    // What turning reads from: the pictures' pixels (textures cannot be read), and turned
    // textures let go, by size, for the next turned picture of that size.
    std::unordered_map<std::string, std::vector<std::uint32_t>> basePixels_;
    std::unordered_map<std::uint64_t, std::vector<SDL_Texture*>> pool_;
    size_t pooledBytes_ = 0;
    // A number that changes every frame (a score counting up, a candy's label counting as
    // it grows) is drawn from glyphs: a text render per frame takes a millisecond, a new
    // font size several.
    std::unordered_map<std::string, Digits> digits_;
    struct PendingRaster;
    std::unordered_map<std::string, std::shared_ptr<PendingRaster>> pending_;  // by cache key
    // A picture whose drawn size changes (a growing candy, a shrinking one) is drawn scaled
    // from a raster it has (or one at a rounded size); once the size has held for a frame,
    // its exact raster is made by the workers (pending_ above). Exact sizes asked for and not yet
    // made, by the frame they were seen; and the widths each picture (its path) or label (text and
    // style) was drawn at, in this frame and the one before.
    std::unordered_map<std::string, long> sizeSeen_;
    struct SizesSeen {
        long frame = 0;
        std::vector<int> now, last;
    };
    std::unordered_map<std::string, SizesSeen> sizesSeen_;
    // Every sized raster cached, by picture path: its width and cache key.
    std::unordered_map<std::string, std::vector<std::pair<int, std::string>>> rastersOf_;
    // The run of big pictures at the bottom of every frame that has not changed since the
    // scene began (the background and the jar's back) is combined into one opaque picture.
    std::vector<ItemLook> lastLooks_;
    size_t steadyItems_ = 0;  // how many of the first items have not changed
    long steadyFrames_ = 0;
    Color lastBackground_;
    int lastAreaW_ = 0, lastAreaH_ = 0;
    SDL_Texture* backdrop_ = nullptr;
    size_t backdropItems_ = 0;
    int backdropW_ = 0, backdropH_ = 0;
};
