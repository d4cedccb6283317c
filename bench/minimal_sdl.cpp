// The yardstick for start-up: the window and renderer the game opens (same subsystems,
// hints, flags and size), one cleared and presented frame, and out. Nothing of the game.
// Prints firstFrameUnixMs=T, the wall clock at its present, as the game's trace has it.
// With --loop it goes on clearing and presenting a frame at a time, paced as the game's
// window loop is (vsync where there is one, and at most 60 frames a second), for that many
// seconds: the bare loop a window's CPU is measured against (bench/window_cpu.sh).
// Usage: minimal_sdl [--size WxH] [--loop SECONDS]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    int width = 540, height = 960;
    double loopSeconds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 &&
            std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "minimal_sdl: --size wants WxH\n");
            return 2;
        }
        if (std::strcmp(argv[i], "--loop") == 0 &&
            std::sscanf(argv[i + 1], "%lf", &loopSeconds) != 1) {
            std::fprintf(stderr, "minimal_sdl: --loop wants seconds\n");
            return 2;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "minimal_sdl: SDL could not start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_Window* window =
        SDL_CreateWindow("Sugarfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "minimal_sdl: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "minimal_sdl: no renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_SetRenderDrawColor(renderer, 0xFD, 0xF1, 0xE4, 0xFF);  // the board's background
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const double unixMs = std::chrono::duration<double, std::milli>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::printf("firstFrameUnixMs=%.3f\n", unixMs);
    std::fflush(stdout);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    bool quit = false;
    while (!quit && (SDL_GetPerformanceCounter() - start) / freq < loopSeconds) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        const double used = (SDL_GetPerformanceCounter() - frameStart) / freq;
        if (used < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - used) * 1000));
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
