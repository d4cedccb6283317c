// Sugarfall: registers the scenes and hands the command line to the program.
#include "platform/program.h"
#include "platform/scene.h"
#include "scenes/gallery_scene.h"

int main(int argc, char** argv) {
    // Until the game's own scenes are registered here, a placeholder opens by default.
    SceneManager::RegisterScene("Placeholder", [](Scene&) { GameObject::Create("Placeholder"); });
    RegisterGalleryScene();
    return RunProgram(argc, argv);
}
