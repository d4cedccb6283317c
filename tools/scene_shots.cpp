// The shots and their drawing.
#include "tools/scene_shots.h"

#include <cstdio>

#include "ads/ads_manager.h"
#include "frontend/how_to_play_controller.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu_controller.h"
#include "frontend/settings_panel_controller.h"
#include "frontend/stats_panel_controller.h"
#include "frontend/ui_controller.h"
#include "platform/base/calendar.h"
#include "platform/base/pref_store.h"
#include "platform/base/screenshot.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/services/house_ad_player.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/container_controller.h"
#include "rules/daily_game.h"
#include "rules/game_controller.h"
#include "rules/game_recorder.h"
#include "rules/player_stats.h"
#include "rules/power_up_controller.h"
#include "scenes/play_scene.h"

namespace {
// Instance is not checked, so this is only for scenes that have a GameController, once they are
// loaded. The setups meet this because LookAtSceneShot runs them after LoadScene.
GameController& Game() {
    return *GameController::Instance;
}
UIController& Hud() {
    return *GameController::Instance->uiController;
}
}  // namespace

// The two numbers are the score to add and the saved best: 640 against 0 makes a record, 120
// against 300 does not. A null setup pictures the game still in play. The later fields are the
// candy pack, the daily challenge's date and whether it is practice.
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
        {"daily_result.png", "FreeMode", 1932, 2400, [] { Game().GameFailFreeMode(); }, 0,
         "2027-01-03"},
        {"daily_practice.png", "FreeMode", 760, 2400, [] { Game().GameFailFreeMode(); }, 0,
         "2027-01-03", true},
        {"daily_play.png", "FreeMode", 120, 300, nullptr, 0, "2027-01-03", true},
        {"free_top_up.png", "FreeMode", 120, 300,
         [] {
             PowerUpController& stock = *Game().uiController->powerUpController;
             // The stock is emptied first so that using the power-up brings up the top-up offer
             // instead of spending one.
             stock.SetPowerUp2Count(0);
             stock.UsePowerUp2();
         }},
    };
}

// The setups use what FindObjectOfType and FindChild return without a check, so renaming a panel
// or moving a controller to another scene breaks its shot here. The panel shots are added at the
// end, so a run over this list covers them too.
std::vector<SceneShot> EveryScreenShot() {
    std::vector<SceneShot> shots = {
        {"loading_name.png", "Loading", 0, 0,
         [] { FindObjectOfType<LoadingScreen>()->playerNamePanel->SetActive(true); }},
        {"menu.png", "MainMenu", 0, 0, nullptr},
        {"menu_levels.png", "MainMenu", 0, 0,
         [] { FindObjectOfType<MainMenuController>()->ShowAllLevels(); }},
        {"menu_packs.png", "MainMenu", 0, 0,
         [] { FindObjectOfType<MainMenuController>()->ShowAllCandies(); }},
        {"menu_settings.png", "MainMenu", 0, 0,
         [] { FindObjectOfType<SettingsPanelController>()->OpenSettings(); }},
        {"menu_assists.png", "MainMenu", 0, 0,
         [] {
             FindObjectOfType<SettingsPanelController>()->OpenSettings();
             // The assists panel is switched on directly, on top of the settings opened just
             // before.
             SceneManager::GetActiveScene()
                 .FindRoot("Canvas")
                 ->FindChild("AssistsPanel")
                 ->SetActive(true);
         }},
        {"menu_keys.png", "MainMenu", 0, 0,
         [] {
             FindObjectOfType<SettingsPanelController>()->OpenSettings();
             SceneManager::GetActiveScene()
                 .FindRoot("Canvas")
                 ->FindChild("KeysPanel")
                 ->SetActive(true);
         }},
        {"menu_how_to_play.png", "MainMenu", 0, 0,
         [] { FindObjectOfType<HowToPlayController>()->Open(); }},
        {"menu_stats.png", "MainMenu", 0, 0,
         [] {
             // A player some way in: every mode played, a level won, a quick challenge.
             FinishedGame game;
             // One record serves for all three games, so a field that is not set again carries
             // over: the second game keeps the score of 1932, and the third keeps the win and the
             // 83 seconds but scores 740.
             game.outcome = "fail";
             game.score = 1932;
             game.merges = 214;
             game.biggestCandy = 512;
             game.seconds = 7530;
             PlayerStats::Count(game);
             game.mode = GameMode::TimeChallenge;
             game.outcome = "win";
             game.seconds = 83;
             PlayerStats::Count(game);
             game.mode = GameMode::Stages;
             game.score = 740;
             PlayerStats::Count(game);
             // Opened only after the three games are counted, so that the panel has them to show.
             FindObjectOfType<StatsPanelController>()->Open();
         }},
        {"free_play.png", "FreeMode", 120, 300, nullptr},
        {"free_pause.png", "FreeMode", 120, 300, [] { GameController::Instance->PauseGame(); }},
        {"free_settings.png", "FreeMode", 120, 300,
         [] {
             GameController::Instance->PauseGame();
             Hud().OpenSettings();
         }},
        {"free_rate.png", "FreeMode", 120, 300,
         [] {
             GameController::Instance->PauseGame();
             Hud().ShowRatePanel();
         }},
        {"powerup_1.png", "FreeMode", 0, 0, [] { Hud().ShowPowerUpPanel(1); }},
        {"powerup_2.png", "FreeMode", 0, 0, [] { Hud().ShowPowerUpPanel(2); }},
        {"powerup_3.png", "FreeMode", 0, 0, [] { Hud().ShowPowerUpPanel(3); }},
        {"gallery.png", "Gallery", 0, 0, nullptr},
        {"rate_us_dialog.png", "Gallery", 0, 0, [] { AdsManager::Instance->ShowRateUsDialog(); }},
        {"reward_panel.png", "Gallery", 0, 0,
         [] {
             SceneManager::GetActiveScene()
                 .FindRoot("Canvas")
                 ->FindChild("RewardPanel")
                 ->SetActive(true);
         }},
        {"ad_video.png", "FreeMode", 0, 0, [] { HouseAdPlayer::Present(HouseAdShow{}); }},
        {"ad_video_earned.png", "FreeMode", 0, 0,
         [] {
             HouseAdShow show;
             // Half a second is well within the three seconds LookAtSceneShot waits after a setup,
             // so the video is over by the time the picture is taken.
             show.videoSeconds = 0.5;
             show.testAd = true;
             HouseAdPlayer::Present(show);
         }},
    };
    // The temporary vector lives until the loop ends, so its shots can be moved out instead of
    // copied.
    for (SceneShot& shot : PanelShots()) shots.push_back(std::move(shot));
    return shots;
}

// Works in a fixed order: saved values and the daily challenge, the scene, the candies and score,
// the shot's setup, and then look. The host lives only as long as this call, so whatever look
// wants from the scene it must take before it returns.
void LookAtSceneShot(const SceneShot& shot, int width, int height,
                     const std::function<void()>& look, const std::string& language,
                     int languageIndex, int textSize) {
    HeadlessHost::Options options;
    options.width = width;
    options.height = height;
    HeadlessHost host(options);
    // These are static and would keep what an earlier shot left in them, so each shot sets them
    // afresh. The level number and the argument of RequiredScoreFor must stay the same.
    GameController::TargetName = "128";
    GameController::LevelNumber = 3;
    GameController::RequiredScore = GameController::RequiredScoreFor(3);
    SavedPrefs::SetHighScore(shot.best);
    SavedPrefs::SetTextSize(textSize);
    // A pack of 0 means the shot asks for none, and the saved choice is left alone.
    if (shot.pack > 0) SavedPrefs::SetCandiesPack(shot.pack);
    if (!shot.daily.empty()) {
        // The day itself must be a valid date, as the result of AddDays is used unchecked below:
        // "2027-01-03" gives a record for 2027-01-02.
        host.SetToday(shot.daily);
        // Two days in a row before this one, the last with its try taken when practising.
        DailyRecord before{*Calendar::AddDays(shot.daily, -1), 2100, 2100, 2};
        // For practice, the day's try is begun and scored on top of that record, so it is already
        // used up when PlayDailyNext asks for the same day.
        if (shot.practice)
            before = DailyGame::ScoreTry(DailyGame::BeginTry(before, shot.daily), 1932);
        DailyGame::Save(before);
        GameRecorder::PlayDailyNext(shot.daily);
    }
    // An empty language leaves the saved one as it is, whatever the index says.
    if (!language.empty()) {
        SavedPrefs::SetLanguage(language);
        SavedPrefs::SetLanguageIndex(languageIndex);
    }
    host.LoadScene(shot.scene);
    host.Frames(2);
    // Menus and the gallery have no game, so they get neither candies nor score.
    if (GameController::Instance) {
        const float xs[] = {-2.2f, -1.0f, 0.3f, 1.5f, 2.4f, -1.6f, 0.9f};
        const int values[] = {8, 32, 4, 128, 16, 2, 64};
        // Each candy starts 0.6 higher than the one before, from 1.5 to 5.1 above the floor, so
        // they do not all start at one height.
        for (int i = 0; i < 7; ++i)
            PlaceCandy(values[i], {xs[i], PlayLayout::kFloorY + 1.5f + 0.6f * i});
        // The candies get three seconds to fall before the score is added.
        host.Seconds(3);
        if (shot.score > 0) Game().AddScore(shot.score);
    }
    // Runs after the score is added, so that a result panel opened here can show it.
    if (shot.setup) shot.setup();
    // Gives what the setup opened time to play out before the picture.
    host.Seconds(3);
    look();
}

// The picture is taken inside the callback because the host is gone once LookAtSceneShot returns.
// Capturing drawn by reference works since the callback runs before that return.
bool DrawSceneShot(const SceneShot& shot, const std::string& path, int width, int height,
                   const std::string& language, int languageIndex, int textSize) {
    bool drawn = false;
    LookAtSceneShot(
        shot, width, height, [&] { drawn = RenderSceneToPng(path, width, height); }, language,
        languageIndex, textSize);
    if (!drawn) std::fprintf(stderr, "could not draw %s\n", path.c_str());
    return drawn;
}
