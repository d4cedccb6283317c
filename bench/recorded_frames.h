// Frames recorded from a real game, and a bare SDL program that draws them: the yardstick
// of the game's drawing. draw_bench draws them offscreen on both sides; window_bare draws
// them in a window at the game's pace, against the game playing the same script
// (bench/window_cpu.sh).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/host/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;

// The scripted free play of the window's minute: a drop every 1.1 s across the jar, the
// first at 1 s (script lines "T drop X", as --script reads them).
std::string FreePlayScript(int drops);

// Free play in the headless host at width × height from the seed, the script fed in as the
// program's --script does; the draw list of each of the last `keep` of `frames` frames.
// Empty when the script does not parse (the reason in *error).
std::vector<DrawList> RecordFreePlay(int width, int height, std::uint64_t seed,
                                     const std::string& script, int frames, int keep,
                                     std::string* error = nullptr);

// The bare program's drawing of recorded frames on an SDL renderer of the frames' size:
// every texture the frames need is made when it is built (each picture at each size it is
// drawn, rasterised from its SVG at that size; each text at its size, colour and box, laid
// out by the game's font library; the pictures made in code), then Draw clears to the
// frame's background and makes, for each item in the list's order, one plain SDL call (a
// copy tinted through the texture's colour and alpha, turned or flipped with
// SDL_RenderCopyEx where the item is; a blended rectangle for a solid). No present.
class BareFrames {
  public:
    BareFrames(SDL_Renderer* renderer, int height, const std::vector<DrawList>& frames);
    ~BareFrames();
    BareFrames(const BareFrames&) = delete;
    BareFrames& operator=(const BareFrames&) = delete;

    size_t size() const { return frames_.size(); }
    // Items that should have had a texture and have none (0 when every picture was found).
    int missing() const { return missing_; }
    size_t textures() const { return textures_.size(); }
    void Draw(size_t frame) const;

  private:
    struct Op {
        SDL_Texture* texture = nullptr;
        bool solid = false;
        int src[4] = {0, 0, 0, 0};  // x, y, w, h; w 0: the whole texture
        int dst[4] = {0, 0, 0, 0};
        double angle = 0;
        int flip = 0;  // SDL_RendererFlip
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
    };
    struct Frame {
        Color background;
        std::vector<Op> ops;
    };
    Op OpOf(const DrawItem& item);
    SDL_Texture* PictureTexture(const DrawItem& item, int w, int h);
    SDL_Texture* TextTexture(const DrawItem& item, int w, int h);

    SDL_Renderer* renderer_;
    int height_;
    std::map<std::string, SDL_Texture*> textures_;
    std::vector<Frame> frames_;
    int missing_ = 0;
};
