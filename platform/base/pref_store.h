// The preference store: int, float and string values that keep their kind, kept in memory
// and written to one JSON file so that neither a crash nor a power cut tears it.
//
// File format: one JSON object; each key maps to an object with exactly one member whose
// name is the value's kind and whose value is the value itself:
//     {"HighScore": {"int": 12}, "SoundVolume": {"float": 0.5}, "Vibration": {"string": "true"}}
// An "int" is a JSON integer in the 32-bit signed range; a "float" is a finite JSON number
// that fits a 32-bit float (written with enough digits to read back bit for bit); a
// "string" is a JSON string. Keys are written in sorted order.
//
// A file is read whole or not at all. If it does not parse, nests deeper than the format
// allows, breaks any rule above, is larger than kMaxFileBytes or is not a regular file at
// all (a folder, a FIFO, a device, a dangling link), it is renamed to
// "<file>.corrupt-<UTC time>" (the newest kCorruptGenerations of them are kept), a warning
// names that path, and the store loads "<file>.bak" (the previous good save) if that one
// reads, else starts empty. Salvaging the good entries of a damaged file could mix values
// from different saves into a state the game never had; the damaged bytes stay in the
// .corrupt file, so nothing is lost without a trace.
//
// A file that exists but cannot be read (no permission, an I/O error) is not damaged: a
// warning says so, the store starts from the backup or empty, and the file is neither
// moved nor saved over for the rest of the run.
//
// Saving never follows a planted link: the temporary file ("<file>.tmp-" and six random
// characters, a name no other process uses) is created exclusively, and the rename puts a
// regular file where
// "<file>" was, so a "<file>" that was a symbolic link is a regular file after one save and
// the link's target is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

enum class PrefKind { Int, Float, String };

class PrefStore {
  public:
    // The game's own file is well under a kilobyte; anything this large is not a save.
    static constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kCorruptGenerations = 3;

    // Loads filePath (a missing file is an empty store, quietly). An empty path makes an
    // in-memory store that never touches the disk.
    explicit PrefStore(std::string filePath);
    // While another run holds the data folder (DataFolderLock): the file is read as it is
    // (a damaged one is not moved aside) and never written; the run's changes stay in memory.
    enum class Access { ReadWrite, HeldElsewhere };
    PrefStore(std::string filePath, Access access);

    // A key that is missing, or was written with another kind, reads as the default.
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, std::string def = "") const;

    // Writes stay in memory until Save(). Writing a key with another kind replaces it. A
    // non-finite float cannot be stored in the file, so it is refused with a warning.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, std::string value);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the file now (atomically, see the top of this file). A failure (disk full,
    // unwritable folder) logs a warning and keeps every value in memory; it never throws.
    // Nothing is written over a file that could not be read when the store was made.
    // Strings that are not valid UTF-8 are written with U+FFFD in place of the bad bytes.
    void Save();
    // True while some write has not reached the disk.
    bool Dirty() const { return dirty_; }
    // Called by the engine at the end of every frame: saves when there were writes since
    // the last attempt, so a failing disk is retried on the next write, not every frame.
    void SaveIfDirty();

    // Empty for an in-memory store.
    const std::string& FilePath() const { return filePath_; }
    // True when another run holds the data folder, so this store never saves.
    bool HeldElsewhere() const { return access_ == Access::HeldElsewhere; }
    // Every key with its kind, sorted by key.
    std::vector<std::pair<std::string, PrefKind>> Entries() const;

    // Test hook for the crash test: runs after the temporary file is written and synced,
    // before it is renamed over the file. An empty function removes it.
    static void SetBeforeRenameHook(std::function<void()> hook);

  private:
    using Value = std::variant<std::int32_t, float, std::string>;

    void Load();
    // Loads the backup if it reads; returns how that went, for the warning line.
    std::string LoadBackup();
    void Write(const std::string& key, Value value);

    std::string filePath_;
    Access access_ = Access::ReadWrite;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool writesSinceAttempt_ = false;
    // False while a damaged file could not be moved aside, so it never replaces the backup.
    bool mainFileGood_ = true;
    // True when the file could not be read: the run keeps its values in memory only.
    bool saveBlocked_ = false;
    std::string lastSaveError_;
};

// The static face of the current store, as the game calls it. The engine owns the store
// and sets it with Use(); with none set (or after Use(nullptr)) calls go to a built-in
// in-memory store, so nothing crashes before start-up or in tests.
class PlayerPrefs {
  public:
    // The store must outlive its use; pass nullptr before destroying it.
    static void Use(PrefStore* store);
    static PrefStore& Current();

    static int GetInt(const std::string& key, int def = 0) { return Current().GetInt(key, def); }
    static float GetFloat(const std::string& key, float def = 0) {
        return Current().GetFloat(key, def);
    }
    static std::string GetString(const std::string& key, std::string def = "") {
        return Current().GetString(key, std::move(def));
    }
    static void SetInt(const std::string& key, int value) { Current().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { Current().SetFloat(key, value); }
    static void SetString(const std::string& key, std::string value) {
        Current().SetString(key, std::move(value));
    }
    static bool HasKey(const std::string& key) { return Current().HasKey(key); }
    static void DeleteKey(const std::string& key) { Current().DeleteKey(key); }
    static void DeleteAll() { Current().DeleteAll(); }
    static void Save() { Current().Save(); }
};
