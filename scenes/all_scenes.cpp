// The scene list.
#include "scenes/all_scenes.h"

#include "platform/scene/engine.h"
#include "platform/scene/preparation.h"
#include "platform/scene/scene.h"
#include "prefs_sound/game_sounds.h"
#include "prefs_sound/sfx_controller.h"
#include "scenes/loading_scene.h"
#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"

void RegisterAllScenes() {
    RegisterLoadingScene();
    RegisterMainMenuScene();
    RegisterPlayScenes();
    // A scene loaded in the background waits for the game's sounds too (the warm-up at
    // start has usually begun them).
    static const bool once = [] {
        SceneManager::AddPreparer([](const Scene&, Preparation& work) {
            if (!GameSoundsMade()) work.AddBackground("sounds", 80000, PrepareGameSounds);
        });
        // The music loop is kept while play scenes follow one another; a scene without a
        // sound controller (the menu) lets it go.
        Engine::Get().sceneLoadedListeners.push_back([](const std::string&) {
            if (!SFXController::Instance) ReleaseGameMusic();
        });
        return true;
    }();
    (void)once;
}
