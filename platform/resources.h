// Files shipped with the game, looked up by path relative to the resources folder. Nothing
// outside that folder can be reached through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class Resources {
  public:
    // The folder everything is looked up in. Default: the build's SUGARFALL_RESOURCES_DIR,
    // else "resources" in the working folder; the program sets it at start from
    // FindResourceRoot (resource_root.h).
    static void SetRoot(std::string dir);
    static const std::string& Root();

    // The text of a resource named without extension: "Localization/English" reads
    // <root>/Localization/English.json, else .txt, else the exact name. Missing, unreadable
    // or outside the root (an absolute path, a ".." part, a symlink leading out, a NUL
    // byte): std::nullopt, never an exception.
    static std::optional<std::string> LoadText(std::string_view path);

    // The full path of an existing regular file inside the root, with symlinks resolved, or
    // std::nullopt under the same rules as LoadText.
    static std::optional<std::string> ResolvePath(std::string_view relativePathWithExtension);
};
