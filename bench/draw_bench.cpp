// Drawing at 1080×1920 offscreen through SDL's software renderer.
// - Recorded frames: five seconds of a real free-mode game (drops across the jar, candies
//   falling, turning and merging, the HUD counting) recorded as draw lists, drawn by the
//   game's renderer, against a bare SDL program drawing the same layers of the same frames
//   (background, board, candies at their angles, labels, HUD) with plain SDL calls and
//   textures made once.
// - For reference: a still free-mode frame with 200 candies against a bare program that
//   copies only the same 200 candy textures.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/recorded_frames.h"
#include "platform/base/resources.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/offscreen_renderer.h"
#include "platform/scene/engine.h"
#include "rules/game_mode.h"
#include "scenes/play_scene.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kCandies = 200;

// Seeded, the same every run: values of the game's mix, places across the jar below the
// overflow line, any turn (a settled pile has them at every angle).
struct BoardRng {
    std::uint64_t state = 0x5EED5EEDull;
    double Unit() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

int TierValue(double roll) {
    const int values[] = {2, 4, 8, 16, 32, 64};
    const double cumulative[] = {0.30, 0.55, 0.80, 0.90, 0.96, 1.0};
    for (int i = 0; i < 6; ++i) {
        if (roll < cumulative[i]) return values[i];
    }
    return 2;
}

// The FreeMode scene with its HUD, and 200 candies put on the board.
class FreeModeBoard {
  public:
    FreeModeBoard() : host_(Options()) {
        RegisterPlayScenes();
        host_.LoadScene(SceneName::FreeMode);
        BoardRng rng;
        const float half = PlayLayout::kContainerWidth * 0.5f - 0.4f;
        for (int i = 0; i < kCandies; ++i) {
            const int value = TierValue(rng.Unit());
            const float x = static_cast<float>(-half + rng.Unit() * 2 * half);
            const float y = static_cast<float>(
                PlayLayout::kFloorY + 0.4 +
                rng.Unit() * (PlayLayout::kOverflowY - 0.8 - PlayLayout::kFloorY));
            GameObject* candy = PlaceCandy(value, {x, y});
            if (candy) candy->transform.localRotation = static_cast<float>(rng.Unit() * 360);
        }
        host_.Frame();  // Start and a first Update; too short for a physics step
    }
    static HeadlessHost::Options Options() {
        HeadlessHost::Options o;
        o.width = kWidth;
        o.height = kHeight;
        return o;
    }

  private:
    HeadlessHost host_;
};

bool IsCandy(const DrawItem& item) {
    return item.kind == DrawItem::Kind::Picture && item.sprite &&
           item.sprite->path.find("art/candies/") != std::string::npos;
}

void BM_DrawFreeModeFrame(benchmark::State& state) {
    FreeModeBoard board;
    // The window's path on SDL's software renderer: plain (nearest) turning, as the bare
    // program's copies turn; smooth turning is for screenshots only.
    OffscreenRenderer target(kWidth, kHeight, /*smooth=*/false);
    if (!target.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    // A second of frames first, as a running game has drawn: every picture and text made,
    // and what the renderer keeps across frames in place.
    for (int i = 0; i < 60; ++i) target.DrawScene();
    DrawList list;
    list.Build();
    int candies = 0;
    for (const DrawItem& item : list.items) candies += IsCandy(item);
    for (auto _ : state) target.DrawScene();
    state.counters["items"] = static_cast<double>(list.items.size());
    state.counters["candies"] = candies;
}

// The bare program: one software renderer on the same kind of surface, the candies'
// textures made once at their drawn size (as our renderer makes them), then per frame a
// clear, 200 plain (nearest) copies on whole pixels and a present.
void BM_DrawMinimalSdl(benchmark::State& state) {
    std::vector<DrawItem> candies;
    {
        FreeModeBoard board;
        DrawList list;
        Screen::width = kWidth;
        Screen::height = kHeight;
        list.Build();
        for (const DrawItem& item : list.items) {
            if (IsCandy(item)) candies.push_back(item);
        }
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    struct Copy {
        SDL_Texture* texture;
        SDL_Rect dst;
        double angle;
    };
    std::map<std::string, SDL_Texture*> textures;
    std::vector<Copy> copies;
    for (const DrawItem& item : candies) {
        const int w = std::max(1, static_cast<int>(std::lround(item.dest.width)));
        const int h = std::max(1, static_cast<int>(std::lround(item.dest.height)));
        const std::string key =
            item.sprite->path + "@" + std::to_string(w) + "x" + std::to_string(h);
        SDL_Texture*& tex = textures[key];
        if (!tex) {
            const auto file = Resources::ResolvePath(item.sprite->path);
            SDL_RWops* rw = file ? SDL_RWFromFile(file->c_str(), "rb") : nullptr;
            SDL_Surface* picture = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
            if (rw) SDL_RWclose(rw);
            SDL_Surface* argb =
                picture ? SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (argb) {
                tex = SDL_CreateTextureFromSurface(renderer, argb);
                SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
                SDL_FreeSurface(argb);
            }
            if (picture) SDL_FreeSurface(picture);
        }
        if (!tex) continue;
        // Whole pixels at the texture's own size, centred where the candy is: a float rect
        // would be truncated by the software renderer into a scaled copy most of the time.
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        const float top = kHeight - (item.dest.y + item.dest.height);
        const SDL_Rect dst{
            static_cast<int>(std::lround(item.dest.x + (item.dest.width - tw) * 0.5f)),
            static_cast<int>(std::lround(top + (item.dest.height - th) * 0.5f)), tw, th};
        copies.push_back({tex, dst, -item.rotation});
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0xFD, 0xF1, 0xE4, 0xFF);
        SDL_RenderClear(renderer);
        for (const Copy& c : copies) {
            if (c.angle == 0)
                SDL_RenderCopy(renderer, c.texture, nullptr, &c.dst);
            else
                SDL_RenderCopyEx(renderer, c.texture, nullptr, &c.dst, c.angle, nullptr,
                                 SDL_FLIP_NONE);
        }
        SDL_RenderPresent(renderer);
    }
    state.counters["candies"] = static_cast<double>(copies.size());
    for (auto& [key, tex] : textures) {
        if (tex) SDL_DestroyTexture(tex);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// --- recorded frames ----------------------------------------------------------------------

constexpr int kRecordedFrames = 300;  // five seconds at 60 frames a second
constexpr int kPlayFrames = 1800;     // thirty seconds of play, the last five kept

// Thirty seconds of free play at 1080×1920 (a fixed seed, the window's scripted drops), the
// draw list of each of the last kRecordedFrames frames.
const std::vector<DrawList>& RecordedFrames() {
    static const std::vector<DrawList> frames =
        RecordFreePlay(kWidth, kHeight, 1, FreePlayScript(30), kPlayFrames, kRecordedFrames);
    return frames;
}

void CountRecorded(benchmark::State& state) {
    const auto& frames = RecordedFrames();
    double items = 0, texts = 0, turned = 0;
    std::map<std::string, int> distinct;
    for (const DrawList& list : frames) {
        items += list.items.size();
        for (const DrawItem& item : list.items) {
            texts += item.kind == DrawItem::Kind::Text;
            turned += item.rotation != 0;
        }
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["items"] = items / frames.size();
    state.counters["texts"] = texts / frames.size();
    state.counters["turned"] = turned / frames.size();
}

// The game's renderer on the recorded frames, one a benchmark iteration, in order and round
// again: the window's path on the software renderer (plain turning). Two rounds untimed
// first, so every picture and text it keeps is made, as in a game that has been running.
void BM_DrawRecordedGame(benchmark::State& state) {
    const auto& frames = RecordedFrames();
    OffscreenRenderer target(kWidth, kHeight, /*smooth=*/false);
    if (!target.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    for (int round = 0; round < 2; ++round) {
        for (const DrawList& list : frames) target.Draw(list);
        target.FinishPictures();
    }
    // DRAW_BENCH_SHOTS=DIR: the middle frame as each side draws it, for looking at.
    if (const char* dir = std::getenv("DRAW_BENCH_SHOTS")) {
        target.Draw(frames[kRecordedFrames / 2]);
        target.SavePng(std::string(dir) + "/recorded_game.png");
    }
    size_t i = 0;
    for (auto _ : state) {
        target.Draw(frames[i]);
        i = (i + 1) % frames.size();
    }
    CountRecorded(state);
}

void BM_DrawRecordedBare(benchmark::State& state) {
    const auto& frames = RecordedFrames();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer || frames.empty()) {
        state.SkipWithError(renderer ? "nothing recorded" : "no software renderer");
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    {
        BareFrames bare(renderer, kHeight, frames);
        for (size_t i = 0; i < bare.size(); ++i) bare.Draw(i);  // as the game's side, a round first
        if (const char* dir = std::getenv("DRAW_BENCH_SHOTS")) {
            bare.Draw(kRecordedFrames / 2);
            SDL_RenderPresent(renderer);
            IMG_SavePNG(surface, (std::string(dir) + "/recorded_bare.png").c_str());
        }
        size_t i = 0;
        for (auto _ : state) {
            bare.Draw(i);
            SDL_RenderPresent(renderer);
            i = (i + 1) % bare.size();
        }
        CountRecorded(state);
        state.counters["missing"] = bare.missing();
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace

// Six hundred frames each: the recording twice over, the same frames on both sides.
BENCHMARK(BM_DrawRecordedGame)->Unit(benchmark::kMillisecond)->Iterations(2 * kRecordedFrames);
BENCHMARK(BM_DrawRecordedBare)->Unit(benchmark::kMillisecond)->Iterations(2 * kRecordedFrames);
BENCHMARK(BM_DrawFreeModeFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DrawMinimalSdl)->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();
