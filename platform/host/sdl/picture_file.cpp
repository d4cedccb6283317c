// SVG to PNG through SDL2_image.
#include "platform/graphics/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

// Rasterises the SVG at the size asked for and saves it as a PNG, stopping at the first step that
// fails with the file's path and SDL's reason in error, which success leaves untouched.
bool WriteSvgAsPng(const std::string& svgPath, int width, int height, const std::string& pngPath,
                   std::string& error) {
    SDL_RWops* rw = SDL_RWFromFile(svgPath.c_str(), "rb");
    if (!rw) {
        error = svgPath + " cannot be read: " + SDL_GetError();
        return false;
    }
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    if (!surface) {
        error = svgPath + " is not a picture SDL_image can draw: " + IMG_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(surface, pngPath.c_str()) == 0;
    if (!ok) error = pngPath + " cannot be written: " + IMG_GetError();
    SDL_FreeSurface(surface);
    return ok;
}
