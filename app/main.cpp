// Sugarfall: registers the scenes and hands the command line to the program.
#include "platform/program.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"

int main(int argc, char** argv) {
    RegisterAllScenes();
    RegisterGalleryScene();
    return RunProgram(argc, argv);
}
