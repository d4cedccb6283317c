// Where the game's files are found when the program starts: the folder named on the command
// line, else the one installed beside the binary, else the build tree's for developers.
#pragma once

#include <optional>
#include <string>

struct ResourceRootSearch {
    std::string asked;           // --resources DIR; when given, the only place looked at
    std::string executableDir;   // the running binary's folder; empty when unknown
    std::string buildDir;        // the build tree the binary was made in; empty: none
    std::string buildResources;  // the resources folder that build tree reads
};

// The first folder that exists and holds the game's files (the English language file and
// the art) of: asked; executableDir/../share/sugarfall (an install);
// buildResources, only while the binary still sits inside buildDir, so an installed or
// moved copy never reads the source tree behind its user's back. The result is absolute
// and normalised. std::nullopt, with one line naming every place looked at (and what a
// folder that is there lacks) in error, when none will do.
std::optional<std::string> FindResourceRoot(const ResourceRootSearch& search, std::string& error);

// The search this binary makes: its own folder from SDL, and the build tree it came from.
ResourceRootSearch ProgramResourceSearch(std::string asked);
