// The pixels of a picture, for code that reads them (a grey copy of a locked level's candy):
// a picture made in code gives its own; one from resources is rasterised at its own pixel
// size (an SVG's view box) and shared while anyone holds it (then read again when asked).
// Safe on any thread, so a background load can read its pictures ahead on a worker.
#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/sprite.h"

// The picture's pixels, or null when it cannot be read (a missing or broken file, which
// this logs once on the game thread, never on a worker).
std::shared_ptr<const PixelImage> ReadPicturePixels(const Sprite& sprite);
// Called on the game thread: a job that reads the picture ahead for a later
// ReadPicturePixels, to run on a worker (it logs nothing). Empty when there is nothing to
// read ahead: pixels made in code, a picture held or read ahead already, a file that is not
// there. What it reads waits for the first ReadPicturePixels.
std::function<void()> PicturePixelsJob(const Sprite& sprite);
