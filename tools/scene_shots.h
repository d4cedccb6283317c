// Pictures of the game's scenes after a set-up, for looking at layouts without a window:
// the list of play-scene panels that panel_shots draws, and the drawing of one shot.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SceneShot {
    std::string file;   // "free_fail.png"
    std::string scene;  // the scene it opens
    int score = 0;      // added in a play scene before the set-up
    int best = 0;       // the saved high score
    // Run on the live scene once it has settled (null: the scene as it opens).
    std::function<void()> setup;
    int pack = 0;  // the candy pack (1-based) saved before the scene opens; 0: the default
    // A free game played as this date's daily game ("" for none), its day's try already
    // taken when practice is true (the run's date is the daily date).
    std::string daily{};
    bool practice = false;
};

// The result panels of the three modes, two of them with play under way, a pick mode of
// the power-ups and the power-up top-up offer.
std::vector<SceneShot> PanelShots();
// Every panel of every scene: the loading scene's name step, the menu with its sheets and
// settings, the play scene's panels and dialogs, the gallery and the house ad, then the
// result panels above. The scenes must be registered (the gallery's too).
std::vector<SceneShot> EveryScreenShot();

// The set-up of DrawSceneShot below, then look() runs on the settled scene while its host
// is still there (a test reads the scene and its pixels).
// textSize: the saved text size (percent) the scene opens with.
void LookAtSceneShot(const SceneShot& shot, int width, int height,
                     const std::function<void()>& look, const std::string& language = "",
                     int languageIndex = 0, int textSize = 100);
// Opens the shot's scene on a fresh headless host in that language (empty: the saved
// default), drops a few candies into a play scene's jar, adds the score, runs the set-up,
// lets the panels slide in and draws width × height into a PNG at path. False (with a
// line on standard error) when the picture cannot be written.
bool DrawSceneShot(const SceneShot& shot, const std::string& path, int width, int height,
                   const std::string& language = "", int languageIndex = 0, int textSize = 100);
