// The shots and their drawing.
#include "tools/scene_shots.h"

#include <cstdio>

#include "frontend/ui_controller.h"
#include "platform/base/pref_store.h"
#include "platform/base/screenshot.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/container_controller.h"
#include "rules/game_controller.h"
#include "rules/power_up_controller.h"
#include "scenes/play_scene.h"

namespace {
GameController& Game() {
    return *GameController::Instance;
}
}  // namespace

std::vector<SceneShot> PanelShots() {
    return {
        {"free_fail.png", "FreeMode", 120, 300, [] { Game().GameFailFreeMode(); }},
        {"free_fail_record.png", "FreeMode", 640, 0, [] { Game().GameFailFreeMode(); }},
        {"time_win.png", "TimeBased", 0, 0, [] { Game().GameWinTimeBased(); }},
        {"time_fail.png", "TimeBased", 0, 0, [] { Game().GameFailTimeBased(); }},
        {"levels_win.png", "Levels", 600, 900, [] { Game().GameWinLevels(); }},
        {"levels_fail.png", "Levels", 420, 300, [] { Game().GameFailLevels(); }},
        {"levels_play.png", "Levels", 120, 300, nullptr},
        {"time_play.png", "TimeBased", 0, 0, nullptr},
        {"free_pick.png", "FreeMode", 120, 300,
         [] { Game().uiController->powerUpController->containerController->OnAny(); }},
        {"free_top_up.png", "FreeMode", 120, 300,
         [] {
             PowerUpController& stock = *Game().uiController->powerUpController;
             stock.SetPowerUp2Count(0);
             stock.UsePowerUp2();
         }},
    };
}

bool DrawSceneShot(const SceneShot& shot, const std::string& path, int width, int height,
                   const std::string& language, int languageIndex) {
    HeadlessHost::Options options;
    options.width = width;
    options.height = height;
    HeadlessHost host(options);
    GameController::TargetName = "128";
    GameController::LevelNumber = 3;
    GameController::RequiredScore = GameController::RequiredScoreFor(3);
    SavedPrefs::SetHighScore(shot.best);
    if (!language.empty()) {
        SavedPrefs::SetLanguage(language);
        SavedPrefs::SetLanguageIndex(languageIndex);
    }
    host.LoadScene(shot.scene);
    host.Frames(2);
    if (GameController::Instance) {
        const float xs[] = {-2.2f, -1.0f, 0.3f, 1.5f, 2.4f, -1.6f, 0.9f};
        const int values[] = {8, 32, 4, 128, 16, 2, 64};
        for (int i = 0; i < 7; ++i)
            PlaceCandy(values[i], {xs[i], PlayLayout::kFloorY + 1.5f + 0.6f * i});
        host.Seconds(3);
        if (shot.score > 0) Game().AddScore(shot.score);
    }
    if (shot.setup) shot.setup();
    host.Seconds(3);
    if (!RenderSceneToPng(path, width, height)) {
        std::fprintf(stderr, "could not draw %s\n", path.c_str());
        return false;
    }
    return true;
}
