// PNG encoding into memory, then one checked write of the file.
#include "platform/host/sdl/png_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/log.h"

namespace {
// An SDL_RWops that appends what is written to a string.
SDL_RWops* StringWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // Holds only a pointer to the caller's string, so that string must outlive the stream.
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    // Nothing moves here: the offset is ignored, and the end and the current position are both the
    // string's size.
    rw->seek = [](SDL_RWops* ctx, Sint64, int whence) -> Sint64 {
        // libpng only asks where the end is; the stream is written front to back.
        auto* text = static_cast<std::string*>(ctx->hidden.unknown.data1);
        return whence == RW_SEEK_END || whence == RW_SEEK_CUR ? static_cast<Sint64>(text->size())
                                                              : 0;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        // SDL counts objects, not bytes: 3 objects of 4 bytes append 12 bytes and return 3.
        return count;
    };
    // Frees the stream alone; the string and its bytes stay with the caller.
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

// "" or the system's words for what went wrong.
std::string WriteWhole(const std::string& path, const std::string& bytes) {
    // O_TRUNC empties an existing file before the first new byte goes in.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string error;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal came before any byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            break;
        }
        // A write may take less than asked: if 4096 of 10000 bytes go, the next pass starts at
        // 4096 with 5904 left.
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close; an earlier error is kept, being the
    // first cause.
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    return error;
}
}  // namespace

// The file is opened only after encoding has succeeded, so a failed encode leaves an existing file
// untouched.
bool WritePngFile(SDL_Surface* surface, const std::string& path) {
    std::string bytes, error;
    SDL_RWops* rw = StringWriter(bytes);
    if (!rw)
        error = SDL_GetError();
    else if (IMG_SavePNG_RW(surface, rw, 1) != 0)
        error = IMG_GetError();
    else
        error = WriteWhole(path, bytes);
    if (!error.empty()) {
        Log::Warning("Screenshot " + path + " could not be written: " + error);
        return false;
    }
    Log::Info("Screenshot written to " + path);
    return true;
}
