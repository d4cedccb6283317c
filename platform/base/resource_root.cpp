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
        if (IsFolder(asked)) return asked.string();
        error = "the resources folder " + asked.string() + " (--resources) is not there";
        return std::nullopt;
    }
    std::vector<std::string> looked;
    if (!search.executableDir.empty()) {
        const fs::path installed =
            Normal((fs::path(search.executableDir) / "../share/sugarfall").string());
        if (IsFolder(installed)) return installed.string();
        looked.push_back(installed.string() + " (installed beside the program)");
    }
    if (!search.buildDir.empty() && !search.buildResources.empty() &&
        !search.executableDir.empty() &&
        IsInside(Normal(search.executableDir), Normal(search.buildDir))) {
        const fs::path built = Normal(search.buildResources);
        if (IsFolder(built)) return built.string();
        looked.push_back(built.string() + " (the build tree's)");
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
