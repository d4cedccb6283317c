// Draws every result panel of the three play modes, a pick mode of the power-ups and the
// power-up top-up offer into PNG files, for looking at the HUD on a screen of that size:
//   panel_shots OUT_DIR [WxH]   (1080x1920 when no size is given)
#include <cstdio>
#include <filesystem>

#include "scenes/all_scenes.h"
#include "tools/scene_shots.h"

int main(int argc, char** argv) {
    int width = 1080, height = 1920;
    if (argc < 2 || (argc > 2 && (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 ||
                                  width <= 0 || height <= 0))) {
        std::fprintf(stderr, "usage: panel_shots OUT_DIR [WxH]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    RegisterAllScenes();
    for (const SceneShot& shot : PanelShots()) {
        const std::string path = (out / shot.file).string();
        if (!DrawSceneShot(shot, path, width, height)) return 1;
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
