// Writing a surface as a PNG file, with every error seen: SDL_image's own file writer
// leaves a full disk's error unsaid (it is only noticed as the file is closed).
#pragma once

#include <string>

struct SDL_Surface;

// Encodes the surface in memory and writes it to path; on failure one warning naming the
// file and the error, and false. Logs where it went on success.
bool WritePngFile(SDL_Surface* surface, const std::string& path);
