// Careful reading and creating of files on POSIX descriptors.
#include "platform/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Reads, appends to and creates files while refusing anything that is not a regular file. Paths
// are looked at first to give a precise message, then the opened descriptor is checked again with
// fstat, because a name can change between the two calls. Reading reports through FileRead; the
// functions that open return a descriptor the caller must close, and the synced writers return an
// error text. Both synced writers share WriteAllSynced, which takes over the descriptor and closes
// it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

std::string LinkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the string is built from the returned length; a target
    // longer than the buffer is cut off.
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string("?");
}

// "a FIFO, not a regular file", or through a link "a symbolic link to /dev/zero, a device,
// not a regular file".
std::string NotRegularText(const std::string& path, const std::string& kind) {
    struct stat own;
    std::string text;
    if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode))
        text = "a symbolic link to " + LinkTarget(path) + (kind.empty() ? "" : ", " + kind);
    else
        text = kind;
    return text + ", not a regular file";
}

FileRead Fail(FileRead::Status status, std::string error) {
    FileRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

FileRead OpenError(const std::string& path, int error) {
    if (error == ENOENT) {
        struct stat own;
        // ENOENT also comes from a link whose target is gone. lstat does not follow the link, so
        // its success means the name itself exists.
        if (::lstat(path.c_str(), &own) == 0)
            return Fail(FileRead::Status::NotRegular, NotRegularText(path, "which names nothing"));
        return Fail(FileRead::Status::Missing, std::strerror(error));
    }
    if (error == ELOOP) return Fail(FileRead::Status::NotRegular, "a loop of symbolic links");
    if (error == EACCES || error == EPERM)
        return Fail(FileRead::Status::Denied, std::strerror(error));
    return Fail(FileRead::Status::Failed, std::strerror(error));
}

std::string TooLargeText(std::size_t maxBytes) {
    constexpr std::size_t kMB = 1024 * 1024;
    // Whole megabytes are shown as such: 2097152 reads "2 MB", while 1500 stays "1500 bytes".
    if (maxBytes >= kMB && maxBytes % kMB == 0)
        return "larger than " + std::to_string(maxBytes / kMB) + " MB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}
}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // A look first, so that a device or a FIFO is not even opened in the usual case; the
    // descriptor is checked again below, in case the name changed in between.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return OpenError(path, errno);
    if (!S_ISREG(st.st_mode))
        return Fail(FileRead::Status::NotRegular, NotRegularText(path, KindOf(st.st_mode)));
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return Fail(FileRead::Status::TooLarge, TooLargeText(maxBytes));

    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the name since the
    // stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenError(path, errno);
    FileRead r;
    // fstat describes the file actually opened, whatever the path names by now.
    if (::fstat(fd, &st) != 0) {
        r = Fail(FileRead::Status::Failed, std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        r = Fail(FileRead::Status::NotRegular, NotRegularText(path, KindOf(st.st_mode)));
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r = Fail(FileRead::Status::TooLarge, TooLargeText(maxBytes));
    } else {
        r.status = FileRead::Status::Ok;
        // The size is only a hint for the allocation; the loop reads until end of file and applies
        // the cap itself.
        r.text.reserve(static_cast<size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // Replacing r also drops the text read so far, so a failed read never hands out
                // part of a file.
                r = Fail(FileRead::Status::Failed, std::strerror(errno));
                break;
            }
            if (n == 0) break;
            // Checked before appending, so the text never exceeds maxBytes; a file of exactly
            // maxBytes is still accepted.
            if (r.text.size() + static_cast<size_t>(n) > maxBytes) {
                r = Fail(FileRead::Status::TooLarge, TooLargeText(maxBytes));
                break;
            }
            r.text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return r;
}

std::string DescribeIfNotRegular(const std::string& path) {
    struct stat own;
    // A failed lstat gives "" whatever its cause, so "" does not prove that the file exists or can
    // be opened.
    if (::lstat(path.c_str(), &own) != 0 || S_ISREG(own.st_mode)) return "";
    if (S_ISLNK(own.st_mode)) return "a symbolic link to " + LinkTarget(path);
    return KindOf(own.st_mode);
}

bool IsSymlink(const std::string& path) {
    struct stat own;
    return ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
}

int OpenRegularForAppending(const std::string& path, std::string& error, bool readable,
                            std::size_t* size) {
    // This look supplies the detailed message; O_NOFOLLOW and the fstat below enforce the rule if
    // the name changes afterwards.
    const std::string planted = DescribeIfNotRegular(path);
    if (!planted.empty()) {
        error = "it is " + planted + ", not a regular file";
        return -1;
    }
    const int access = readable ? O_RDWR : O_WRONLY;
    const int fd =
        ::open(path.c_str(),
               access | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A link made between the look and the open.
        error = errno == ELOOP ? "it is a symbolic link, not a regular file" : std::strerror(errno);
        return -1;
    }
    struct stat st;
    // O_NOFOLLOW stops only links, so a FIFO or device that was opened after all is caught here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        ::close(fd);
        return -1;
    }
    // The size at the time of opening. O_APPEND puts each write at the current end of the file, so
    // writes do not depend on it.
    if (size) *size = static_cast<std::size_t>(st.st_size);
    return fd;
}

int CreateFileExclusively(const std::string& path, int mode) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, mode);
    // Only an existing name leads to the second try; other errors return at once with errno still
    // set by open.
    if (fd >= 0 || errno != EEXIST) return fd;
    // Unlinking removes a link itself, never its target; a folder in the way stays.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    // Still exclusive: if the name is taken again by now, this fails with EEXIST instead of
    // opening the other file.
    return ::open(path.c_str(), kFlags, mode);
}

namespace {
// Writes, syncs and closes fd, made for path; a partial file is removed. Errors name the file
// as shown.
std::string WriteAllSynced(int fd, const std::string& path, const std::string& shown,
                           const std::string& text) {
    std::string error;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot write " + shown + ": " + std::strerror(errno);
            break;
        }
        // write may take fewer bytes than asked, so the next round continues from the first
        // unwritten byte.
        done += static_cast<size_t>(n);
    }
    // Sync is skipped after a failed write, which keeps the first error as the one reported.
    if (error.empty() && ::fsync(fd) != 0)
        error = "cannot write " + shown + ": " + std::strerror(errno);
    // close runs on every path, but its own failure is reported only when nothing failed earlier.
    if (::close(fd) != 0 && error.empty())
        error = "cannot write " + shown + ": " + std::strerror(errno);
    if (!error.empty()) ::unlink(path.c_str());
    return error;
}
}  // namespace

std::string WriteNewFileSynced(const std::string& path, const std::string& text) {
    const int fd = CreateFileExclusively(path);
    if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
    return WriteAllSynced(fd, path, path, text);
}

std::string WriteUniqueFileSynced(const std::string& prefix, const std::string& text,
                                  std::string& path) {
    // mkostemp creates with O_CREAT | O_EXCL, which never follows a link, and tries other
    // names while one is taken.
    // Messages name the pattern, so that a disk that stays full repeats the same one.
    const std::string shown = prefix + "XXXXXX";
    std::string name = shown;
    // mkostemp overwrites the six X characters in place, so name must be a writable copy, while
    // shown keeps the pattern.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    // Cleared before the first return, so a caller never finds an earlier name in path after a
    // failure.
    path.clear();
    if (fd < 0) return "cannot create " + shown + ": " + std::strerror(errno);
    std::string error = WriteAllSynced(fd, name, shown, text);
    if (error.empty()) path = name;
    return error;
}
