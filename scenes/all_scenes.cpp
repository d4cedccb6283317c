// The scene list.
#include "scenes/all_scenes.h"

#include "scenes/main_menu_scene.h"
#include "scenes/play_scene.h"

void RegisterAllScenes() {
    RegisterMainMenuScene();
    RegisterPlayScenes();
}
