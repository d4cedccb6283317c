// Finding, moving and opening the data folder.
#include "platform/base/data_folder.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/log.h"

namespace fs = std::filesystem;

namespace {
bool NameExists(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

bool MoveOldSaves(const std::string& oldDir, const std::string& dir) {
    const fs::path from(oldDir), to(dir);
    if (!NameExists(from / "prefs.json") || NameExists(to / "prefs.json")) return false;
    // prefs.json first: if the move stops halfway, the next start finds the saves in place.
    bool moved = false;
    for (const char* name : {"prefs.json", "prefs.json.bak", "log.txt", "log.txt.1"}) {
        if (!NameExists(from / name) || NameExists(to / name)) continue;
        if (std::rename((from / name).c_str(), (to / name).c_str()) == 0) {
            moved = moved || std::string(name) == "prefs.json";
        } else if (std::string(name) == "prefs.json") {
            Log::Warning("The saves in " + oldDir + " could not be moved to " + dir +
                         "; they are read where they are");
            return false;
        }
    }
    std::error_code ec;
    fs::remove(from, ec);  // only if nothing else is left in it
    Log::Info("Saves moved from " + oldDir + " to " + dir);
    return moved;
}

namespace {
// SDL's folder for the saves, made if missing. On Linux an XDG_DATA_HOME that is set but
// empty, or not an absolute path, means the default (~/.local/share) as the XDG rules say;
// SDL would take it as it is and put the saves in /Sugarfall or under the working folder.
std::string PrefPath() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] != '/' && home && home[0] == '/') {
        const fs::path dir = fs::path(home) / ".local/share/Sugarfall";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return "";
        return dir.string() + "/";
    }
#endif
    char* p = SDL_GetPrefPath("", "Sugarfall");
    if (!p) return "";
    std::string dir = p;
    SDL_free(p);
    return dir;
}
}  // namespace

std::string DefaultDataDir() {
    std::string dir = PrefPath();
    if (dir.empty()) return "";
    // Earlier builds named the folder twice; SDL ends the path with a separator.
    const fs::path older = fs::path(dir) / "Sugarfall";
    if (!MoveOldSaves(older.string(), dir) && NameExists(older / "prefs.json") &&
        !NameExists(fs::path(dir) / "prefs.json"))
        return older.string();
    return dir;
}

namespace {
std::string& Opened() {
    static std::string dir;
    return dir;
}
}  // namespace

const std::string& OpenedDataFolder() {
    return Opened();
}

std::string OpenDataFolder(const std::string& dir) {
    Opened().clear();
    if (dir.empty()) return "";
    std::error_code ec;
    try {
        fs::create_directories(dir, ec);
        if (!ec && !fs::is_directory(dir, ec) && !ec)
            ec = std::make_error_code(std::errc::not_a_directory);
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    if (ec) {
        Log::Warning("The data folder " + dir + " cannot be made (" + ec.message() +
                     "); preferences are kept in memory for this run and no log file is written");
        return "";
    }
    Log::SetFile((fs::path(dir) / "log.txt").string());
    Opened() = dir;
    return (fs::path(dir) / "prefs.json").string();
}

DataFolderLock::DataFolderLock(const std::string& dir) {
    if (dir.empty()) {
        error_ = "no data folder";
        return;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string path = (fs::path(dir) / kFileName).string();
    // Never through a planted link, and never blocking on a planted FIFO.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0644);
    if (fd_ < 0) {
        error_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = path + " is not a regular file";
    } else if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return;
    } else if (errno == EWOULDBLOCK) {
        state_ = State::HeldElsewhere;
    } else {
        error_ = "cannot lock " + path + ": " + std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}
