// What every test of this binary starts with: the engine's recorders keep what they see
// (log lines, sounds, pulses, opened addresses), so that tests can read them. The game
// itself never turns them on.
//
// And every test starts from the same run-wide values, whatever ran before it in the same
// process (the suite passes shuffled and repeated): the play mode's target and level, the
// menu's chosen candy and its offer of the rules before the next game, a request to quit,
// the system's languages and the screen reader's speaker, the once-only warnings, the recorders'
// records, and pictures made ahead that no renderer took. A fixture sets only what it needs to
// differ.
#include <gtest/gtest.h>

#include "frontend/how_to_play_controller.h"
#include "frontend/main_menu_controller.h"
#include "platform/base/log.h"
#include "platform/base/recording.h"
#include "platform/host/sdl/sdl_renderer.h"
#include "platform/scene/application.h"
#include "platform/sound/haptics.h"
#include "platform/ui/accessible_mirror.h"
#include "prefs_sound/saved_prefs.h"
#include "rules/game_controller.h"

namespace {
void ResetRunWideValues() {
    GameController::TargetName.clear();
    GameController::LevelNumber = 0;
    GameController::RequiredScore = 0;
    MainMenuController::candiesIndex = -1;
    HowToPlayController::rulesBeforeNextGame = false;
    SavedPrefs::ResetWarnings();
    Log::ResetOnceWarnings();
    Log::ClearCapture();
    Log::SetErrorListener(nullptr);  // the analytics wrapper's, should one outlive its test
    Haptics::ClearRecords();
    Application::ClearRecords();
    Application::ResetQuit();
    Application::languageSource = nullptr;
    AccessibleMirror::speaker = nullptr;
    SdlRenderer::DropPreparedPictures();
}

class RunWideValues : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetRunWideValues(); }
};

const bool kRecording = [] {
    Recording::SetOn(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunWideValues);
    return true;
}();
}  // namespace
