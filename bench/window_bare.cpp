// The yardstick of the game's CPU in play: the window's scripted minute of free play
// recorded headless (the same script, seed and size as the game's run), then drawn in a
// window by a bare SDL program at the game's pace: the window, hints and renderer flags of
// minimal_sdl, the textures made once (BareFrames), one recorded frame a displayed frame,
// vsync where there is one and at most 60 frames a second, for --loop seconds (the
// recording round again when it ends). Prints "drawing frames=N textures=T" once the window
// draws, so bench/window_cpu.sh starts its clock after the recording.
// Usage: window_bare --script FILE [--record SECONDS] [--loop SECONDS] [--size WxH]
//                    [--seed N]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/recorded_frames.h"

int main(int argc, char** argv) {
    int width = 540, height = 960;
    double recordSeconds = 64, loopSeconds = 90;
    unsigned long long seed = 1;
    std::string scriptPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        bool ok = true;
        if (std::strcmp(name, "--size") == 0)
            ok = std::sscanf(value, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
        else if (std::strcmp(name, "--record") == 0)
            ok = std::sscanf(value, "%lf", &recordSeconds) == 1 && recordSeconds > 0;
        else if (std::strcmp(name, "--loop") == 0)
            ok = std::sscanf(value, "%lf", &loopSeconds) == 1;
        else if (std::strcmp(name, "--seed") == 0)
            ok = std::sscanf(value, "%llu", &seed) == 1;
        else if (std::strcmp(name, "--script") == 0)
            scriptPath = value;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "window_bare: bad option %s %s\n", name, value);
            return 2;
        }
    }
    std::ifstream in(scriptPath);
    if (scriptPath.empty() || !in) {
        std::fprintf(stderr, "window_bare: --script FILE wants a readable script\n");
        return 2;
    }
    std::stringstream script;
    script << in.rdbuf();
    std::string error;
    const std::vector<DrawList> frames =
        RecordFreePlay(width, height, seed, script.str(), static_cast<int>(recordSeconds * 60),
                       static_cast<int>(recordSeconds * 60), &error);
    if (frames.empty()) {
        std::fprintf(stderr, "window_bare: nothing recorded: %s\n", error.c_str());
        return 2;
    }

    // The window and renderer as minimal_sdl (and the game) open them.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "window_bare: SDL could not start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_Window* window =
        SDL_CreateWindow("Sugarfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
            : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "window_bare: no window or renderer: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    if (outW != width || outH != height)
        std::fprintf(stderr, "window_bare: the window draws %dx%d, not %dx%d\n", outW, outH, width,
                     height);
    {
        const BareFrames bare(renderer, height, frames);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::printf("drawing frames=%zu textures=%zu missing=%d renderer=%s\n", bare.size(),
                    bare.textures(), bare.missing(), info.name);
        std::fflush(stdout);
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        const Uint64 start = SDL_GetPerformanceCounter();
        bool quit = false;
        size_t i = 0;
        SDL_Event e;
        while (!quit && (SDL_GetPerformanceCounter() - start) / freq < loopSeconds) {
            const Uint64 frameStart = SDL_GetPerformanceCounter();
            while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
            bare.Draw(i);
            SDL_RenderPresent(renderer);
            i = (i + 1) % bare.size();
            const double used = (SDL_GetPerformanceCounter() - frameStart) / freq;
            if (used < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - used) * 1000));
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
