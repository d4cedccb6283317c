// A folder of a test's own, made fresh under the system's temporary folder, so that tests
// running side by side (CTest's jobs, other builds on the same machine) never share one.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::filesystem::path FreshTempFolder(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}
