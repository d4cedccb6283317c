// Draws every result panel of the three play modes, a pick mode of the power-ups and the
// power-up top-up offer into PNG files, for looking at the HUD:
//   panel_shots OUT_DIR
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "platform/headless/headless_host.h"
#include "platform/pref_store.h"
#include "platform/screenshot.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"
#include "scenes/all_scenes.h"
#include "scenes/play_scene.h"

namespace {
struct Shot {
    const char* file;
    const char* scene;
    int score, best;
    std::function<void(GameController&)> outcome;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: panel_shots OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    RegisterAllScenes();
    const Shot shots[] = {
        {"free_fail.png", "FreeMode", 120, 300, [](GameController& g) { g.GameFailFreeMode(); }},
        {"free_fail_record.png", "FreeMode", 640, 0, [](GameController& g) { g.GameFailFreeMode(); }},
        {"time_win.png", "TimeBased", 0, 0, [](GameController& g) { g.GameWinTimeBased(); }},
        {"time_fail.png", "TimeBased", 0, 0, [](GameController& g) { g.GameFailTimeBased(); }},
        {"levels_win.png", "Levels", 600, 900, [](GameController& g) { g.GameWinLevels(); }},
        {"levels_fail.png", "Levels", 420, 300, [](GameController& g) { g.GameFailLevels(); }},
        {"levels_play.png", "Levels", 120, 300, nullptr},
        {"time_play.png", "TimeBased", 0, 0, nullptr},
        {"free_pick.png", "FreeMode", 120, 300,
         [](GameController& g) { g.uiController->powerUpController->containerController->OnAny(); }},
        {"free_top_up.png", "FreeMode", 120, 300,
         [](GameController& g) {
             PowerUpController& stock = *g.uiController->powerUpController;
             stock.SetPowerUp2Count(0);
             stock.UsePowerUp2();
         }},
    };
    for (const Shot& s : shots) {
        HeadlessHost host;
        GameController::TargetName = "128";
        GameController::LevelNumber = 3;
        GameController::RequiredScore = GameController::RequiredScoreFor(3);
        PlayerPrefs::SetInt("HighScore", s.best);
        host.LoadScene(s.scene);
        host.Frames(2);
        const float xs[] = {-2.2f, -1.0f, 0.3f, 1.5f, 2.4f, -1.6f, 0.9f};
        const int values[] = {8, 32, 4, 128, 16, 2, 64};
        for (int i = 0; i < 7; ++i) PlaceCandy(values[i], {xs[i], PlayLayout::kFloorY + 1.5f + 0.6f * i});
        host.Seconds(3);
        GameController& g = *GameController::Instance;
        if (s.score > 0) g.AddScore(s.score);
        if (s.outcome) s.outcome(g);
        host.Seconds(3);
        const std::string path = (out / s.file).string();
        if (!RenderSceneToPng(path, 1080, 1920)) {
            std::fprintf(stderr, "could not draw %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
