// Draws every result panel of the three play modes, a pick mode of the power-ups and the
// power-up top-up offer into PNG files, for looking at the HUD:
//   panel_shots OUT_DIR
#include <cstdio>
#include <filesystem>

#include "scenes/all_scenes.h"
#include "tools/scene_shots.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: panel_shots OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    RegisterAllScenes();
    for (const SceneShot& shot : PanelShots()) {
        const std::string path = (out / shot.file).string();
        if (!DrawSceneShot(shot, path, 1080, 1920)) return 1;
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
