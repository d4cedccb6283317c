// Resource lookup: the root, the escape checks and the text reader.
#include "platform/base/resources.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/base/files.h"
#include "platform/base/log.h"

namespace fs = std::filesystem;

namespace {
#ifdef SUGARFALL_RESOURCES_DIR
constexpr const char* kDefaultRoot = SUGARFALL_RESOURCES_DIR;
#else
constexpr const char* kDefaultRoot = "resources";
#endif

std::string& RootDir() {
    static std::string root = kDefaultRoot;
    return root;
}

// Only a plain relative path may even be tried; everything else is a way out of the root.
bool IsPlainRelative(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    fs::path p(path);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

// The path starts with every component of root (compared as components, so "res" is not
// inside "resources").
bool IsInside(const fs::path& path, const fs::path& root) {
    auto pathIt = path.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++pathIt) {
        // weakly_canonical keeps a trailing separator as an empty last component.
        if (rootIt->empty() && std::next(rootIt) == root.end()) break;
        if (pathIt == path.end() || *pathIt != *rootIt) return false;
    }
    return true;
}

// What the name leads to when it is there but is not a file to read, in words: "it is a
// folder", "it is a loop of symbolic links"...; "" when nothing is there.
std::string WhatItIs(const fs::path& full) {
    std::error_code ec;
    switch (fs::status(full, ec).type()) {
        case fs::file_type::directory:
            return "it is a folder, not a regular file";
        case fs::file_type::fifo:
            return "it is a FIFO, not a regular file";
        case fs::file_type::socket:
            return "it is a socket, not a regular file";
        case fs::file_type::block:
        case fs::file_type::character:
            return "it is a device, not a regular file";
        case fs::file_type::not_found:
            return fs::is_symlink(fs::symlink_status(full, ec)) ? "it is a dangling symbolic link"
                                                                : "";
        default:
            return ec ? std::string("it cannot be looked at: ") + ec.message() : "";
    }
}

// The full path of a regular file inside the root. When the name is there but is not one
// (a folder, a FIFO, a loop of links), why is set to what it is, for the caller's message.
std::optional<std::string> Resolve(std::string_view relative, bool& outside,
                                   std::string* why = nullptr) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::path(RootDir()), ec);
    if (ec) return std::nullopt;
    fs::path full = fs::weakly_canonical(root / fs::path(relative), ec);
    if (ec) {
        if (why && ec == std::errc::too_many_symbolic_link_levels)
            *why = "it is a loop of symbolic links";
        return std::nullopt;
    }
    if (!IsInside(full, root)) {
        outside = true;
        return std::nullopt;
    }
    if (!fs::is_regular_file(full, ec)) {
        if (why) *why = WhatItIs(full);
        return std::nullopt;
    }
    return full.string();
}

void WarnOutside(std::string_view path) {
    std::string shown;
    for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    Log::Warning("Resources: " + shown + " is not a path inside " + RootDir() +
                 "; treated as missing");
}

// Refuses a path that may not even be tried, with a warning unless it is simply empty.
bool Admissible(std::string_view path) {
    if (IsPlainRelative(path)) return true;
    if (!path.empty()) WarnOutside(path);
    return false;
}
}  // namespace

void Resources::SetRoot(std::string dir) {
    RootDir() = std::move(dir);
}

const std::string& Resources::Root() {
    return RootDir();
}

std::optional<std::string> Resources::ResolvePath(std::string_view relativePathWithExtension) {
    try {
        if (!Admissible(relativePathWithExtension)) return std::nullopt;
        bool outside = false;
        auto found = Resolve(relativePathWithExtension, outside);
        if (outside) WarnOutside(relativePathWithExtension);
        return found;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

FileRead Resources::ReadText(std::string_view path, std::size_t maxBytes) {
    FileRead missing;
    missing.error = "no such resource";
    try {
        if (!Admissible(path)) return missing;
        bool outside = false;
        std::optional<std::string> found;
        std::string why;  // of the first name that is there but is not a file
        for (const char* extension : {".json", ".txt", ""}) {
            std::string whyThisOne;
            found = Resolve(std::string(path) + extension, outside, &whyThisOne);
            if (found) break;
            if (why.empty()) why = whyThisOne;
        }
        if (outside && !found) WarnOutside(path);
        if (!found && !why.empty()) {
            FileRead notAFile;
            notAFile.status = FileRead::Status::NotRegular;
            notAFile.error = why;
            return notAFile;
        }
        if (!found) return missing;
        return ReadRegularFile(*found, maxBytes);
    } catch (const std::exception&) {
        return missing;
    }
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    FileRead file = ReadText(path, kMaxTextBytes);
    if (file.status == FileRead::Status::Ok) return std::move(file.text);
    if (file.status != FileRead::Status::Missing)
        Log::Warning("Resources: " + std::string(path) + " cannot be read (" + file.error +
                     "); treated as missing");
    return std::nullopt;
}
