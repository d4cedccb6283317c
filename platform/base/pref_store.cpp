// The preference store's file: strict reading with a fallback to the backup, and saving
// through a synced temporary file renamed over the old one.
#include "platform/base/pref_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/base/files.h"
#include "platform/base/json_read.h"
#include "platform/base/log.h"
#include "platform/base/trace.h"

namespace {
using Json = nlohmann::json;
using ValueMap = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

// The format needs depth 2 (file object, entry object); anything much deeper is junk, and
// refusing it while parsing keeps a hostile file from building a huge tree.
constexpr int kMaxDepth = 8;

// The shortest decimal of the largest float lies a little above it; anything from half a
// step above it on rounds to infinity.
constexpr double kFloatOverflow = double(std::numeric_limits<float>::max()) + 0x1p103;

std::string ErrnoText() {
    return std::strerror(errno);
}

std::function<void()>& BeforeRenameHook() {
    static std::function<void()> hook;
    return hook;
}

// Fills out from the file's text, or returns false with the reason. Every exception of the
// JSON library is caught here, not only parse errors.
bool ParseStore(const std::string& text, ValueMap& out, std::string& reason) {
    try {
        std::optional<Json> parsed = ParseJson(text, kMaxDepth, reason);
        if (!parsed) return false;
        const Json& doc = *parsed;
        if (!doc.is_object()) {
            reason = "not a JSON object";
            return false;
        }
        ValueMap values;
        for (const auto& [key, entry] : doc.items()) {
            const std::string bad = "entry \"" + key + "\" ";
            if (!entry.is_object() || entry.size() != 1) {
                reason = bad + "is not an object with one kind";
                return false;
            }
            const std::string& kind = entry.begin().key();
            const Json& v = entry.begin().value();
            if (kind == "int") {
                bool fits = false;
                if (v.is_number_unsigned()) {
                    fits = v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
                } else if (v.is_number_integer()) {
                    std::int64_t i = v.get<std::int64_t>();
                    fits = i >= std::numeric_limits<std::int32_t>::min() &&
                           i <= std::numeric_limits<std::int32_t>::max();
                }
                if (!fits) {
                    reason = bad + "is not a 32-bit integer";
                    return false;
                }
                values.emplace(key, static_cast<std::int32_t>(v.get<std::int64_t>()));
            } else if (kind == "float") {
                // A hand-written whole number is a fine float too.
                double d = v.is_number() ? v.get<double>() : NAN;
                if (!(std::fabs(d) < kFloatOverflow)) {
                    reason = bad + "is not a 32-bit float";
                    return false;
                }
                values.emplace(key, static_cast<float>(d));
            } else if (kind == "string") {
                if (!v.is_string()) {
                    reason = bad + "is not a string";
                    return false;
                }
                values.emplace(key, v.get<std::string>());
            } else {
                reason = bad + "has the unknown kind \"" + kind + "\"";
                return false;
            }
        }
        out = std::move(values);
        return true;
    } catch (const Json::exception& e) {
        reason = e.what();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return false;
}

// The shortest decimal that reads back as the same float, so the file shows 0.1 rather
// than 0.10000000149011612; when the double in between would round elsewhere, the exact
// widened value is written instead.
Json FloatJson(float f) {
    char text[32];
    auto printed = std::to_chars(text, text + sizeof text, f);
    double d = 0;
    auto read = std::from_chars(text, printed.ptr, d);
    if (printed.ec != std::errc() || read.ec != std::errc() ||
        std::bit_cast<std::uint32_t>(static_cast<float>(d)) != std::bit_cast<std::uint32_t>(f))
        d = f;
    return d;
}

std::string Serialize(const ValueMap& values) {
    Json doc = Json::object();
    for (const auto& [key, value] : values) {
        Json entry = Json::object();
        if (auto* i = std::get_if<std::int32_t>(&value))
            entry["int"] = *i;
        else if (auto* f = std::get_if<float>(&value))
            entry["float"] = FloatJson(*f);
        else
            entry["string"] = std::get<std::string>(value);
        doc[key] = std::move(entry);
    }
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Makes backupPath a copy of the current file: a hard link when the file is a regular one
// on a file system with links (free and instant), else a synced copy of what it holds.
std::string KeepBackup(const std::string& path, const std::string& backupPath) {
    if (::unlink(backupPath.c_str()) != 0 && errno != ENOENT)
        return "cannot replace " + backupPath + ": " + ErrnoText();
    if (!IsSymlink(path) && ::link(path.c_str(), backupPath.c_str()) == 0) return "";
    FileRead file = ReadRegularFile(path, PrefStore::kMaxFileBytes);
    if (file.status != FileRead::Status::Ok)
        return "cannot read " + path + " to back it up: " + file.error;
    return WriteNewFileSynced(backupPath, file.text);
}

std::string SyncFolder(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return "cannot open " + folder + ": " + ErrnoText();
    std::string error;
    // Some file systems cannot sync a folder; there is nothing better to do on those.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = "cannot sync " + folder + ": " + ErrnoText();
    ::close(fd);
    return error;
}

// Anything at all of that name, a dangling link included.
bool NameExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Set-aside files are "<file>.corrupt-<UTC time>", with "-2", "-3"... for more than one in
// the same second, so that they sort by age.
struct CorruptName {
    std::string stamp;
    int sequence = 1;
    std::string path;
    bool folder = false;
    bool operator<(const CorruptName& o) const {
        return stamp != o.stamp ? stamp < o.stamp : sequence < o.sequence;
    }
};

// Every set-aside name of filePath, oldest first.
std::vector<CorruptName> CorruptNames(const std::string& filePath) {
    namespace fs = std::filesystem;
    const fs::path file(filePath);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::vector<CorruptName> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        CorruptName c;
        c.path = it->path().string();
        std::error_code typeError;
        c.folder = it->symlink_status(typeError).type() == fs::file_type::directory;
        c.stamp = name.substr(prefix.size());
        if (const size_t dash = c.stamp.find('-', 9); dash != std::string::npos) {
            std::from_chars(c.stamp.data() + dash + 1, c.stamp.data() + c.stamp.size(), c.sequence);
            c.stamp.resize(dash);
        }
        found.push_back(std::move(c));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A name newer than every one there: a clock set back still sorts after them.
std::string FreeCorruptPath(const std::string& filePath) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    std::string stamp = text;
    int sequence = 1;
    const std::vector<CorruptName> names = CorruptNames(filePath);
    if (!names.empty() && names.back().stamp >= stamp) {
        stamp = names.back().stamp;
        sequence = names.back().sequence + 1;
    }
    const std::string path = filePath + ".corrupt-" + stamp;
    return sequence == 1 ? path : path + "-" + std::to_string(sequence);
}

// Removes the oldest set-aside files beyond the newest `keep`. Folders set aside are left
// alone: removing one could throw away far more than a damaged save.
void PruneCorruptFiles(const std::string& filePath, size_t keep) {
    std::vector<CorruptName> files = CorruptNames(filePath);
    files.erase(
        std::remove_if(files.begin(), files.end(), [](const CorruptName& c) { return c.folder; }),
        files.end());
    for (size_t i = 0; i + keep < files.size(); ++i) ::unlink(files[i].path.c_str());
}
}  // namespace

PrefStore::PrefStore(std::string filePath) : PrefStore(std::move(filePath), Access::ReadWrite) {}

PrefStore::PrefStore(std::string filePath, Access access)
    : filePath_(std::move(filePath)), access_(access) {
    if (HeldElsewhere()) saveBlocked_ = true;
    Load();
}

namespace {
void TraceLoad(const std::string& file, const char* result, size_t keys) {
    Trace::Emit("prefs", {{"file", file}, {"result", result}, {"keys", keys}});
}
}  // namespace

std::string PrefStore::LoadBackup() {
    const std::string backupPath = filePath_ + ".bak";
    std::string reason;
    FileRead backup = ReadRegularFile(backupPath, kMaxFileBytes);
    if (backup.status == FileRead::Status::Missing) return "starting from defaults";
    if (backup.status == FileRead::Status::Ok && ParseStore(backup.text, values_, reason))
        return "restored the backup " + backupPath;
    if (backup.status != FileRead::Status::Ok) reason = backup.error;
    return "the backup " + backupPath + " could not be read either (" + reason +
           "); starting from defaults";
}

void PrefStore::Load() {
    if (filePath_.empty()) {
        TraceLoad("", "memory", 0);
        return;
    }
    FileRead file = ReadRegularFile(filePath_, kMaxFileBytes);
    std::string reason;
    switch (file.status) {
        case FileRead::Status::Missing:
            TraceLoad(filePath_, "missing", 0);
            return;
        case FileRead::Status::Ok:
            if (ParseStore(file.text, values_, reason)) {
                if (IsSymlink(filePath_))
                    Log::Warning("Preferences file " + filePath_ + " is " +
                                 DescribeIfNotRegular(filePath_) +
                                 "; its values were read, and the next save puts a regular "
                                 "file in the link's place and leaves its target as it is");
                TraceLoad(filePath_, "loaded", values_.size());
                return;
            }
            break;
        case FileRead::Status::Denied:
        case FileRead::Status::Failed: {
            // The file may be perfectly good: it is neither moved nor ever saved over.
            saveBlocked_ = true;
            const std::string restored = LoadBackup();
            Log::Warning("Preferences file " + filePath_ + " cannot be read (" + file.error +
                         "); it is not damaged, so it is left as it is and this run's changes "
                         "are kept in memory; " +
                         restored);
            TraceLoad(filePath_, "leftAlone", values_.size());
            return;
        }
        case FileRead::Status::NotRegular:
        case FileRead::Status::TooLarge:
            reason = file.error;
            break;
    }

    std::string line = "Preferences file " + filePath_ + " could not be read (" + reason + ")";
    if (HeldElsewhere()) {
        // The folder's writer deals with it; this run only reads.
        line += "; another run holds the data folder, so it is left as it is; " + LoadBackup();
        Log::Warning(line);
        TraceLoad(filePath_, "leftAlone", values_.size());
        return;
    }
    const std::string corruptPath = FreeCorruptPath(filePath_);
    if (std::rename(filePath_.c_str(), corruptPath.c_str()) == 0) {
        line += "; set aside as " + corruptPath;
        PruneCorruptFiles(filePath_, kCorruptGenerations);
    } else {
        line += "; could not set it aside as " + corruptPath + " (" + ErrnoText() + ")";
        // The damaged file is still in place: it must not become the next backup.
        mainFileGood_ = false;
    }
    line += "; " + LoadBackup();
    Log::Warning(line);
    TraceLoad(filePath_, "setAside", values_.size());
}

int PrefStore::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : def;
}

float PrefStore::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PrefStore::GetString(const std::string& key, std::string def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void PrefStore::Write(const std::string& key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Compare floats by bits, so that -0 over 0 still counts as a change.
        bool same = it->second.index() == value.index();
        if (same && std::holds_alternative<float>(value))
            same = std::bit_cast<std::uint32_t>(std::get<float>(value)) ==
                   std::bit_cast<std::uint32_t>(std::get<float>(it->second));
        else if (same)
            same = it->second == value;
        if (same) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
    writesSinceAttempt_ = true;
}

void PrefStore::SetInt(const std::string& key, int value) {
    Write(key, static_cast<std::int32_t>(value));
}

void PrefStore::SetFloat(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        Log::Warning("PlayerPrefs: " + key + " was not set: a float key needs a finite value");
        return;
    }
    Write(key, value);
}

void PrefStore::SetString(const std::string& key, std::string value) {
    Write(key, std::move(value));
}

bool PrefStore::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

void PrefStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    dirty_ = true;
    writesSinceAttempt_ = true;
}

void PrefStore::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
    writesSinceAttempt_ = true;
}

std::vector<std::pair<std::string, PrefKind>> PrefStore::Entries() const {
    // The variant's alternatives are declared in PrefKind's order.
    static_assert(int(PrefKind::Float) == 1 && int(PrefKind::String) == 2);
    std::vector<std::pair<std::string, PrefKind>> entries;
    for (const auto& [key, value] : values_) entries.emplace_back(key, PrefKind(value.index()));
    return entries;
}

void PrefStore::SaveIfDirty() {
    if (dirty_ && writesSinceAttempt_) Save();
}

void PrefStore::Save() {
    writesSinceAttempt_ = false;
    if (filePath_.empty()) {
        dirty_ = false;
        return;
    }
    // A file that could not be read is never replaced; the values stay in memory.
    if (saveBlocked_) return;
    std::string tempPath;
    std::string error;
    try {
        error = WriteUniqueFileSynced(filePath_ + ".tmp-", Serialize(values_), tempPath);
        if (error.empty() && mainFileGood_ && NameExists(filePath_))
            error = KeepBackup(filePath_, filePath_ + ".bak");
        if (error.empty()) {
            if (auto& hook = BeforeRenameHook()) hook();
            if (std::rename(tempPath.c_str(), filePath_.c_str()) != 0)
                error = "cannot rename " + tempPath + ": " + ErrnoText();
        }
        if (error.empty()) {
            mainFileGood_ = true;
            error = SyncFolder(filePath_);
        }
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    if (error.empty()) {
        dirty_ = false;
        lastSaveError_.clear();
        return;
    }
    if (!tempPath.empty()) ::unlink(tempPath.c_str());  // only ever this save's own
    // A disk that stays full would otherwise repeat the same line on every write.
    if (error != lastSaveError_)
        Log::Warning("Preferences could not be saved to " + filePath_ + " (" + error +
                     "); the values are kept in memory");
    lastSaveError_ = error;
}

void PrefStore::SetBeforeRenameHook(std::function<void()> hook) {
    BeforeRenameHook() = std::move(hook);
}

namespace {
PrefStore* currentStore = nullptr;
}  // namespace

void PlayerPrefs::Use(PrefStore* store) {
    currentStore = store;
}

PrefStore& PlayerPrefs::Current() {
    static PrefStore inMemory("");
    return currentStore ? *currentStore : inMemory;
}
