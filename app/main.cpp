// Sugarfall: registers the scenes and hands the command line to the program.
#include "platform/host/program.h"
#include "prefs_sound/game_sounds.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"

int main(int argc, char** argv) {
    RegisterAllScenes();
    RegisterGalleryScene();
    // The sounds are synthesised on a worker from the window's first frame on (the loading
    // scene's preparation of the menu waits for them); a play scene opened first makes them
    // itself. Once the run is saved the process ends at once, without waiting for the audio
    // thread or a sound still being made.
    return RunProgram(
        argc, argv, [] { PrepareGameSounds(); }, ProgramEnd::EndProcess);
}
