// Files shipped with the game, looked up by path relative to the resources folder. Nothing
// outside that folder can be reached through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/files.h"

class Resources {
  public:
    // The game's text resources are a few kilobytes; nothing larger is read.
    static constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

    // The folder everything is looked up in. Default: the build's SUGARFALL_RESOURCES_DIR,
    // else "resources" in the working folder; the program sets it at start from
    // FindResourceRoot (resource_root.h).
    static void SetRoot(std::string dir);
    static const std::string& Root();

    // The text of a resource named without extension: "Localization/English" reads
    // <root>/Localization/English.json, else .txt, else the exact name. Missing, unreadable,
    // not a regular file, larger than kMaxTextBytes or outside the root (an absolute path,
    // a ".." part, a symlink leading out, a NUL byte): std::nullopt, never an exception.
    static std::optional<std::string> LoadText(std::string_view path);
    // The same lookup, telling a missing resource (Missing) from one that is there but
    // cannot be read (not a regular file, larger than maxBytes, no permission...).
    static FileRead ReadText(std::string_view path, std::size_t maxBytes = kMaxTextBytes);

    // The full path of an existing regular file inside the root, with symlinks resolved, or
    // std::nullopt under the same rules as LoadText.
    static std::optional<std::string> ResolvePath(std::string_view relativePathWithExtension);
};
