// The recorder and the bare program's drawing (see recorded_frames.h).
#include "bench/recorded_frames.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/resources.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "platform/host/sdl/font_library.h"
#include "scenes/play_scene.h"

std::string FreePlayScript(int drops) {
    std::string out;
    char line[64];
    for (int k = 0; k < drops; ++k) {
        // 7 and 11 share no factor, so eleven drops in a row visit all eleven columns from -2.00
        // to 2.00, 0.4 apart, before the pattern repeats. The first lines are "1.00 drop -2.00",
        // "2.10 drop 0.80" and "3.20 drop -0.80".
        std::snprintf(line, sizeof line, "%.2f drop %.2f\n", 1.0 + 1.1 * k,
                      ((k * 7) % 11 - 5) * 0.4);
        out += line;
    }
    return out;
}

std::vector<DrawList> RecordFreePlay(int width, int height, std::uint64_t seed,
                                     const std::string& script, int frames, int keep,
                                     std::string* error) {
    std::vector<ScriptCommand> commands;
    std::string why;
    // Parsing comes before the host is made, so a bad script costs no simulation. The error
    // pointer may be null.
    if (!ParseScript(script, commands, why)) {
        if (error) *error = why;
        return {};
    }
    HeadlessHost::Options o;
    o.width = width;
    o.height = height;
    o.seed = seed;
    HeadlessHost host(o);
    // The scenes have to be registered before LoadScene can find free mode by its name.
    RegisterPlayScenes();
    host.LoadScene(SceneName::FreeMode);
    ScriptPlayer player(std::move(commands));
    std::vector<DrawList> out;
    out.reserve(static_cast<size_t>(std::max(0, keep)));
    for (int f = 0; f < frames; ++f) {
        // Commands due by this frame's start are fed in before the host steps, so they act in this
        // same frame. The time is multiplied out from the frame number rather than summed, so
        // rounding does not build up over a long run.
        player.BeforeFrame(f * HeadlessHost::kFrameSeconds);
        host.Frame();
        // Every frame is still simulated; only the last ones are captured. With 100 frames and
        // keep 10, frames 0 to 89 are skipped and 90 to 99 recorded. A keep larger than frames
        // records them all.
        if (f < frames - keep) continue;
        DrawList list;
        list.Build();
        // The lists outlive the host, which is destroyed on return, so the pointer back to each
        // item's source is dropped.
        for (DrawItem& item : list.items) item.source = nullptr;
        out.push_back(std::move(list));
    }
    return out;
}

// Converts the recorded items to ops up front, so Draw does no rasterising, text layout or cache
// lookup. The ops hold plain pointers into textures_, which owns the textures; entries must not be
// destroyed while the frames are in use.
BareFrames::BareFrames(SDL_Renderer* renderer, int height, const std::vector<DrawList>& frames)
    : renderer_(renderer), height_(height) {
    for (const DrawList& list : frames) {
        Frame frame;
        frame.background = list.background;
        frame.ops.reserve(list.items.size());
        for (const DrawItem& item : list.items) frame.ops.push_back(OpOf(item));
        frames_.push_back(std::move(frame));
    }
}

// The renderer is borrowed and has to outlive this object, since SDL destroys a renderer's
// textures along with it. Null entries are pictures or texts that could not be made.
BareFrames::~BareFrames() {
    for (auto& [key, tex] : textures_) {
        if (tex) SDL_DestroyTexture(tex);
    }
}

// The index is not checked: i must be below size().
void BareFrames::Draw(size_t i) const {
    const Frame& f = frames_[i];
    SDL_SetRenderDrawColor(renderer_, f.background.R8(), f.background.G8(), f.background.B8(),
                           0xFF);
    SDL_RenderClear(renderer_);
    for (const Op& op : f.ops) {
        const SDL_Rect dst{op.dst[0], op.dst[1], op.dst[2], op.dst[3]};
        // An op with neither texture nor solid is an empty text or a missing picture, and draws
        // nothing.
        if (!op.texture) {
            if (op.solid) {
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer_, op.r, op.g, op.b, op.a);
                SDL_RenderFillRect(renderer_, &dst);
            }
            continue;
        }
        // Several ops can share one cached texture with different tints, and SDL keeps the last
        // tint on the texture, so colour and alpha are set before each copy.
        SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
        SDL_SetTextureAlphaMod(op.texture, op.a);
        const SDL_Rect src{op.src[0], op.src[1], op.src[2], op.src[3]};
        const SDL_Rect* from = op.src[2] > 0 ? &src : nullptr;
        if (op.angle == 0 && op.flip == SDL_FLIP_NONE)
            SDL_RenderCopy(renderer_, op.texture, from, &dst);
        else
            SDL_RenderCopyEx(renderer_, op.texture, from, &dst, op.angle, nullptr,
                             static_cast<SDL_RendererFlip>(op.flip));
    }
}

// Turns one draw item into integer SDL arguments, fetching or making its texture on the way. Sizes
// are rounded to whole pixels and kept at 1 or more, because the same w and h also size the raster
// and form part of the cache key.
BareFrames::Op BareFrames::OpOf(const DrawItem& item) {
    Op op;
    const int w = std::max(1, static_cast<int>(std::lround(item.dest.width)));
    const int h = std::max(1, static_cast<int>(std::lround(item.dest.height)));
    op.dst[0] = static_cast<int>(std::lround(item.dest.x));
    // Item rectangles are measured from the bottom edge and SDL's from the top. In a frame 1920
    // high, an item at y = 100 with height 50 starts at 1920 - 150 = 1770.
    op.dst[1] = static_cast<int>(std::lround(height_ - (item.dest.y + item.dest.height)));
    op.dst[2] = w;
    op.dst[3] = h;
    // SDL turns clockwise for positive angles, so the sign is swapped.
    op.angle = -item.rotation;
    op.r = item.color.R8();
    op.g = item.color.G8();
    op.b = item.color.B8();
    op.a = static_cast<std::uint8_t>(std::lround(std::clamp(item.color.a, 0.0f, 1.0f) * 255));
    switch (item.kind) {
        case DrawItem::Kind::Solid:
            op.solid = true;
            break;
        case DrawItem::Kind::Picture:
            op.texture = PictureTexture(item, w, h);
            // A partly filled picture shows only its left part: source and destination are cut by
            // the same fraction, so it is cropped, not squeezed. At fill 0.25 a 200-pixel picture
            // draws its first 50 pixels. The texture is still made at full size, so all fill
            // levels share it.
            if (item.fill < 1 && op.texture) {
                int tw = 0, th = 0;
                SDL_QueryTexture(op.texture, nullptr, nullptr, &tw, &th);
                op.src[2] = std::max(1, static_cast<int>(tw * item.fill));
                op.src[3] = th;
                op.dst[2] = std::max(1, static_cast<int>(w * item.fill));
            }
            op.flip = (item.flipX ? SDL_FLIP_HORIZONTAL : 0) | (item.flipY ? SDL_FLIP_VERTICAL : 0);
            break;
        case DrawItem::Kind::Text:
            op.texture = TextTexture(item, w, h);
            // White leaves the coloured pixels unchanged. op.a stays as set above, so a fading
            // text reuses one texture.
            op.r = op.g = op.b = 255;  // the text's colour is in its pixels
            break;
    }
    // Counts items, not distinct pictures: one missing picture used by ten items adds ten. An
    // empty text has nothing to draw and is left out.
    if (item.kind != DrawItem::Kind::Solid && !op.texture &&
        !(item.kind == DrawItem::Kind::Text && item.text.empty()))
        ++missing_;
    return op;
}

// A picture at the size it is drawn: the SVG rasterised at that size once (a sliced panel
// too: at its whole size, where the game's renderer keeps the corners and stretches the
// middle), a picture made in code copied into a texture once.
SDL_Texture* BareFrames::PictureTexture(const DrawItem& item, int w, int h) {
    if (!item.sprite) return nullptr;
    const Sprite& sprite = *item.sprite;
    char tail[64];
    std::snprintf(tail, sizeof tail, "@%dx%d#%d", w, h, sprite.version);
    // A file picture is keyed by path, size and version, as in "art/ui/panel.svg@900x180#1". A
    // picture made in code has no path, so its sprite's address stands in.
    const std::string key =
        sprite.path.empty()
            ? "pixels:" + std::to_string(reinterpret_cast<std::uintptr_t>(&sprite)) + tail
            : sprite.path + tail;
    // The null entry goes in before loading, so a picture that fails is remembered as missing and
    // not tried again for later items.
    auto [at, fresh] = textures_.try_emplace(key, nullptr);
    if (!fresh) return at->second;
    SDL_Surface* argb = nullptr;
    if (sprite.path.empty() && sprite.pixels) {
        const PixelImage& px = *sprite.pixels;
        // Rows are copied one at a time because the surface's pitch may be wider than the picture.
        // The source holds one 32-bit value per pixel, so its offset counts pixels while the copy
        // length counts bytes.
        argb = SDL_CreateRGBSurfaceWithFormat(0, px.width, px.height, 32, SDL_PIXELFORMAT_RGBA8888);
        if (argb) {
            for (int y = 0; y < px.height; ++y)
                std::memcpy(static_cast<char*>(argb->pixels) + y * argb->pitch,
                            px.rgba.data() + static_cast<size_t>(y) * px.width,
                            static_cast<size_t>(px.width) * 4);
        }
    } else {
        const auto file = Resources::ResolvePath(sprite.path);
        SDL_RWops* rw = file ? SDL_RWFromFile(file->c_str(), "rb") : nullptr;
        SDL_Surface* picture = nullptr;
        if (rw && file->ends_with(".svg"))
            picture = IMG_LoadSizedSVG_RW(rw, w, h);
        else if (rw)
            picture = IMG_Load_RW(rw, 0);
        // Neither loader closes the stream (IMG_Load_RW is passed 0), so it is closed once here,
        // whether or not loading worked.
        if (rw) SDL_RWclose(rw);
        argb = picture ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (picture) SDL_FreeSurface(picture);
    }
    if (!argb) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, argb);
    SDL_FreeSurface(argb);
    if (tex) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    }
    return at->second = tex;
}

// A text laid out once in its box at its size, colour and outline (the game's font library
// makes the pixels).
SDL_Texture* BareFrames::TextTexture(const DrawItem& item, int w, int h) {
    if (item.text.empty()) return nullptr;
    TextStyle style;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(item.pixelSize)));
    // Alpha is fixed at 1 because the item's own alpha is applied when the texture is drawn.
    style.color = Color(item.color.r, item.color.g, item.color.b, 1);
    style.wrap = item.wrap;
    style.lineSpacing = item.lineSpacing;
    style.outlinePixels =
        item.outlinePixels > 0 ? std::max(1, static_cast<int>(std::lround(item.outlinePixels))) : 0;
    style.outlineColor = Color(item.outlineColor.r, item.outlineColor.g, item.outlineColor.b, 1);
    style.richText = item.richText;
    // Zero or less means no minimum and stays 0; a positive value never rounds down to 0, so 0.3
    // becomes 1.
    style.minPixelSize =
        item.minPixelSize > 0 ? std::max(1, static_cast<int>(std::lround(item.minPixelSize))) : 0;
    // The nine anchors are split into two independent choices. Centred columns here, and middle
    // rows in the next switch, keep the alignment TextStyle starts with.
    switch (item.alignment) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            style.alignH = TextAlignH::Left;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            style.alignH = TextAlignH::Right;
            break;
        default:
            break;
    }
    switch (item.alignment) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight:
            style.alignV = TextAlignV::Top;
            break;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            style.alignV = TextAlignV::Bottom;
            break;
        default:
            break;
    }
    char head[96];
    std::snprintf(head, sizeof head, "text:%d:%dx%d:%02x%02x%02x:%d:%d|", style.pixelSize, w, h,
                  item.color.R8(), item.color.G8(), item.color.B8(),
                  static_cast<int>(item.alignment), style.outlinePixels);
    // As with pictures, a failed render leaves its null entry behind and is not repeated.
    auto [at, fresh] = textures_.try_emplace(head + item.text, nullptr);
    if (!fresh) return at->second;
    SDL_Surface* pixels = FontLibrary::Get().Render(item.text, style, w, h);
    if (!pixels) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, pixels);
    SDL_FreeSurface(pixels);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return at->second = tex;
}
