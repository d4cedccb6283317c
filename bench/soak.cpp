// An hour of play on the free mode, headless, to show that memory stays flat once warm: a
// drop every 1.1 game seconds at a place across the jar, the game restarted through its
// own restart button when it ends, the log written into a data folder of its own (so the
// file's rotation runs too) and the trace written to /dev/null. Prints the resident memory
// every ten game minutes and ends with the growth after the warm-up: in kB, and as the
// ratio of the peak after the warm-up to the memory then, with a goal of 300 kB more.
//
//   soak [--minutes M] [--warm-minutes W]     (defaults: 60 and 10)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program_options.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {
constexpr int kFramesPerSecond = 60;
constexpr int kDropEvery = 66;      // frames: the dropper is ready again after 1 s
constexpr int kRestartAfter = 120;  // frames after the game has ended
constexpr double kRssGoalKb = 300;  // growth allowed once warm

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The k-th drop's place across the jar, spread evenly enough to fill it.
float DropX(long k) {
    std::uint64_t z = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(k + 1);
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    z ^= z >> 29;
    return (static_cast<float>(z % 1000) / 999.0f - 0.5f) * 4.4f;
}
}  // namespace

int main(int argc, char** argv) {
    double minutes = 60, warmMinutes = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--minutes"))
            minutes = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warm-minutes"))
            warmMinutes = std::atof(argv[i + 1]);
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sugarfall-soak-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("soak: no temporary folder");
        return 1;
    }
    const std::string dir = pattern;
    Trace::Open("/dev/null");
    Log::SetListener([](LogLevel level, std::string_view text) {
        Trace::Emit("log", {{"level", Log::LevelName(level)}, {"text", std::string(text)}});
    });

    long warmKb = 0, peakKb = 0, games = 0, drops = 0;
    {
        RegisterPlayScenes();
        HeadlessHost::Options options;
        options.dataDir = dir;
        options.seed = 7;
        HeadlessHost host(options);
        host.LoadScene("FreeMode");
        const long frames = static_cast<long>(minutes * 60 * kFramesPerSecond);
        const long warmFrames = static_cast<long>(warmMinutes * 60 * kFramesPerSecond);
        long endedAt = -1;
        for (long f = 0; f < frames; ++f) {
            GameController* game = GameController::Instance.get();
            if (game && game->isGameFailed) {
                if (endedAt < 0) endedAt = f;
                if (f - endedAt == kRestartAfter) {
                    game->OnRestart();
                    ++games;
                    endedAt = -1;
                }
            } else if (f % kDropEvery == 0) {
                host.PressWorld(ScriptPlayer::DropPoint(DropX(drops++)));
                host.Frame();
                host.Release();
                ++f;
            }
            host.Frame();
            if (f == warmFrames) warmKb = ResidentKb();
            if (f > warmFrames && f % (10 * kFramesPerSecond) == 0)
                peakKb = std::max(peakKb, ResidentKb());
            if ((f + 1) % (10 * 60 * kFramesPerSecond) == 0)
                std::printf("%3ld game minutes: RSS %ld kB, %ld games, %ld drops\n",
                            (f + 1) / (60 * kFramesPerSecond), ResidentKb(), games, drops);
        }
    }
    const long endKb = ResidentKb();
    peakKb = std::max(peakKb, endKb);
    Log::SetListener(nullptr);
    Trace::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::printf("warm at %.0f game minutes: %ld kB; peak after: %ld kB; at the end: %ld kB\n",
                warmMinutes, warmKb, peakKb, endKb);
    std::printf("soak_rss_growth_kb=%ld (goal: at most %.0f)\n", peakKb - warmKb, kRssGoalKb);
    std::printf("soak_rss_growth_ratio=%.4f goal=%.4f\n", double(peakKb) / double(warmKb),
                1 + kRssGoalKb / double(warmKb));
    return 0;
}
