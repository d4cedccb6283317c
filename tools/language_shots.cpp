// Draws every panel of every scene in every language into PNG files, for checking that each
// translation fits its control:
//   language_shots OUT_DIR [--size WxH] [--text-size PERCENT] [LANGUAGE...]
// writes OUT_DIR/<Language>/<panel>.png (all twenty languages unless some are named), with
// the text at the saved size PERCENT (100, 125, 150 or 200; 100 when not given).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "localization/localization_manager.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"
#include "tools/scene_shots.h"

// Settles the arguments first, then draws each shot of EveryScreenShot once per chosen language.
// Bad arguments end with 2; the first picture that cannot be drawn ends the whole run with 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: language_shots OUT_DIR [--size WxH] [--text-size PERCENT] "
                     "[LANGUAGE...]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int width = 1080, height = 1920, textSize = 100;
    std::vector<std::string> wanted;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            // %d also reads zero and negative numbers, so finding two numbers is not enough and
            // both are checked for being positive.
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::fprintf(stderr, "language_shots: --size wants WxH, not %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--text-size") == 0 && i + 1 < argc) {
            textSize = std::atoi(argv[++i]);
            // atoi gives 0 for a word that is no number, which this search then refuses like any
            // other size not in the list.
            if (std::find(std::begin(SavedPrefs::kTextSizes), std::end(SavedPrefs::kTextSizes),
                          textSize) == std::end(SavedPrefs::kTextSizes)) {
                std::fprintf(stderr, "language_shots: --text-size wants 100, 125, 150 or 200\n");
                return 2;
            }
        } else {
            // Whatever is not an option followed by a value counts as a language name.
            wanted.emplace_back(argv[i]);
        }
    }
    // The shots include scenes of the gallery as well as of the game, so both registrations must
    // come before the first drawing.
    RegisterAllScenes();
    RegisterGalleryScene();
    const std::vector<SceneShot> shots = EveryScreenShot();
    const auto& languages = LocalizationManager::LanguageCodes;
    // Positions are kept instead of names because DrawSceneShot saves both the language's name and
    // its index, and the two must belong to the same entry.
    std::vector<size_t> chosen;
    for (size_t index = 0; index < languages.size(); ++index) {
        const std::string& name = languages[index].name;
        // A name that matches no language is passed over as long as another one matches; only when
        // none does is the run refused.
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            chosen.push_back(index);
    }
    if (chosen.empty()) {
        std::fprintf(stderr, "language_shots: no such language among the twenty\n");
        return 2;
    }
    int done = 0;
    const int total = static_cast<int>(chosen.size() * shots.size());
    for (size_t index : chosen) {
        const std::string& name = languages[index].name;
        const std::filesystem::path folder = out / name;
        std::filesystem::create_directories(folder);
        for (const SceneShot& shot : shots) {
            const std::string path = (folder / shot.file).string();
            if (!DrawSceneShot(shot, path, width, height, name, static_cast<int>(index), textSize))
                return 1;
            std::printf("[%d/%d] %s\n", ++done, total, path.c_str());
            // Flushed at each picture so that progress shows at once even when the output goes to
            // a pipe or a file.
            std::fflush(stdout);
        }
    }
    return 0;
}
