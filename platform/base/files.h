// Files whose names anyone with access to the folder could have planted: reading takes
// only a regular file, and never more than a cap; creating never follows a link.
#pragma once

#include <cstddef>
#include <string>

struct FileRead {
    enum class Status {
        Ok,
        Missing,     // nothing of that name (a dangling symbolic link reads as NotRegular)
        NotRegular,  // a folder, a FIFO, a device, a socket, a link loop: nothing was read
        TooLarge,    // larger than the cap: nothing was read
        Denied,      // no permission to read it
        Failed,      // any other error of the system
    };
    Status status = Status::Missing;
    std::string text;   // the whole file when Ok
    std::string error;  // what went wrong, in words, for a log line
};

// Reads a regular file whole, following symbolic links to their target. A FIFO or a
// device is never opened for blocking reads, and a file that grows while it is read
// past maxBytes counts as too large, so neither can hang the game or fill its memory.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// What a name is without following it, for messages: "a folder", "a FIFO",
// "a symbolic link to /x"...; "" for a regular file or nothing at all.
std::string DescribeIfNotRegular(const std::string& path);
bool IsSymlink(const std::string& path);

// Opens path for appending, made when missing: a regular file only, never through a
// link, never waiting on a FIFO or a device (O_NONBLOCK). readable also allows reads,
// for a writer that mends its own torn tail. Returns the descriptor, its size in *size
// when asked, or -1 with what is wrong in error ("it is a FIFO, not a regular file").
int OpenRegularForAppending(const std::string& path, std::string& error, bool readable = false,
                            std::size_t* size = nullptr);

// Creates path for writing (O_CREAT | O_EXCL | O_NOFOLLOW): something already there of
// that name (a temporary file left by a crash, or a planted link) is unlinked, never
// followed, and the creation tried once more. Returns the descriptor, or -1 with errno.
int CreateFileExclusively(const std::string& path, int mode = 0666);

// Writes text into a file made by CreateFileExclusively and forces it to the disk;
// returns "" or what went wrong. A partial file is removed.
std::string WriteNewFileSynced(const std::string& path, const std::string& text);

// Writes text into a new file of a name no other process uses, prefix followed by six
// random characters, created exclusively (never over anything already there, never through
// a link; readable by its owner only), and forces it to the disk. Sets path to its name; returns ""
// or what went wrong (a partial file is removed, and path is then empty).
std::string WriteUniqueFileSynced(const std::string& prefix, const std::string& text,
                                  std::string& path);
