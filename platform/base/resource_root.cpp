// Finding the resources folder at start: an explicit folder, an install, or the build tree.
#include "platform/base/resource_root.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Absolute, without "." and ".." parts and with the symlinks that exist resolved, so the
// inside-the-build-tree test compares like with like.
fs::path Normal(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    if (ec) p = fs::absolute(dir, ec).lexically_normal();
    // A trailing separator leaves an empty last part, which would spoil IsInside.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// What a folder lacks of the game's files, in words ("" when it has them): the English
// language file (the one every other language falls back on) and the art folder with
// something in it. A folder without them would run with raw keys and no pictures.
std::string Lacks(const fs::path& dir) {
    std::error_code ec;
    std::vector<std::string> missing;
    bool english = false;
    for (const char* name : {"English.json", "English.txt", "English"})
        english = english || fs::is_regular_file(dir / "Localization" / name, ec);
    if (!english) missing.push_back("the language files (Localization/English)");
    if (!fs::is_directory(dir / "art", ec) || fs::is_empty(dir / "art", ec))
        missing.push_back("the art (art/)");
    std::string text;
    for (size_t i = 0; i < missing.size(); ++i) text += (i ? " and " : "") + missing[i];
    return text;
}

bool IsInside(const fs::path& path, const fs::path& dir) {
    auto it = path.begin();
    for (const fs::path& part : dir) {
        if (it == path.end() || *it != part) return false;
        ++it;
    }
    return true;
}
}  // namespace

std::optional<std::string> FindResourceRoot(const ResourceRootSearch& search, std::string& error) {
    if (!search.asked.empty()) {
        const fs::path asked = Normal(search.asked);
        if (!IsFolder(asked)) {
            error = "the resources folder " + asked.string() + " (--resources) is not there";
            return std::nullopt;
        }
        const std::string lacks = Lacks(asked);
        if (lacks.empty()) return asked.string();
        error = "the resources folder " + asked.string() + " (--resources) lacks " + lacks;
        return std::nullopt;
    }
    std::vector<std::string> looked;
    // A folder that is there but lacks the game's files is named with what it lacks.
    auto tryFolder = [&](const fs::path& dir, const char* what) {
        if (!IsFolder(dir)) {
            looked.push_back(dir.string() + " (" + what + ")");
            return false;
        }
        const std::string lacks = Lacks(dir);
        if (lacks.empty()) return true;
        looked.push_back(dir.string() + " (" + what + ", which lacks " + lacks + ")");
        return false;
    };
    if (!search.executableDir.empty()) {
        const fs::path installed =
            Normal((fs::path(search.executableDir) / "../share/sugarfall").string());
        if (tryFolder(installed, "installed beside the program")) return installed.string();
    }
    if (!search.buildDir.empty() && !search.buildResources.empty() &&
        !search.executableDir.empty() &&
        IsInside(Normal(search.executableDir), Normal(search.buildDir))) {
        const fs::path built = Normal(search.buildResources);
        if (tryFolder(built, "the build tree's")) return built.string();
    }
    error = "cannot find the game's resources folder; looked in ";
    if (looked.empty()) error += "no place (the program's own folder is unknown)";
    for (size_t i = 0; i < looked.size(); ++i) error += (i ? " and " : "") + looked[i];
    error += "; name it with --resources DIR";
    return std::nullopt;
}

ResourceRootSearch ProgramResourceSearch(std::string asked) {
    ResourceRootSearch search;
    search.asked = std::move(asked);
    if (char* base = SDL_GetBasePath()) {
        search.executableDir = base;
        SDL_free(base);
    }
#if defined(SUGARFALL_BUILD_DIR) && defined(SUGARFALL_RESOURCES_DIR)
    search.buildDir = SUGARFALL_BUILD_DIR;
    search.buildResources = SUGARFALL_RESOURCES_DIR;
#endif
    return search;
}
