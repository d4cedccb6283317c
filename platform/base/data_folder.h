// The folder the player's saves (prefs.json) and the log (log.txt) live in.
#pragma once

#include <string>

// The platform's folder for the game's data, made if missing: $XDG_DATA_HOME/Sugarfall
// (~/.local/share/Sugarfall) on Linux, ~/Library/Application Support/Sugarfall on macOS,
// %APPDATA%\Sugarfall on Windows. Saves left by earlier builds in the folder below it of
// the same name (".../Sugarfall/Sugarfall") are moved up first. "" when the platform has
// no such folder.
std::string DefaultDataDir();

// Moves prefs.json, its backup and the log from oldDir into dir, when oldDir holds a
// prefs.json and dir holds none; oldDir is removed if that leaves it empty. True when the
// saves were moved.
bool MoveOldSaves(const std::string& oldDir, const std::string& dir);

// Makes dir if needed and opens the log in it. Returns the path of prefs.json there, or ""
// (the store kept in memory, no log file) when dir is empty or cannot be made a folder: a
// file in the way, no permission, a read-only file system. That case logs one warning.
std::string OpenDataFolder(const std::string& dir);

// One data folder, one writer: the run that holds an advisory lock (flock) on
// dir/instance.lock saves there; another run on the same folder plays with its preferences
// in memory. The system releases the lock when its process ends, however it ends, so a
// crash never leaves the folder locked.
class DataFolderLock {
  public:
    enum class State {
        Held,           // this run is the folder's writer
        HeldElsewhere,  // another live run is: this one must not save
        Unavailable,    // no lock could be taken (no folder, a planted file, no locks on this
                        // file system): the run saves as it always did
    };
    // Makes dir if needed and tries the lock once, without waiting. An empty dir is
    // Unavailable.
    explicit DataFolderLock(const std::string& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return state_; }
    // Why the lock is Unavailable, in words.
    const std::string& error() const { return error_; }
    static constexpr const char* kFileName = "instance.lock";

  private:
    int fd_ = -1;
    State state_ = State::Unavailable;
    std::string error_;
};

// The folder the last OpenDataFolder made or found; "" when it kept nothing on disk.
const std::string& OpenedDataFolder();
