// The preference store's file: strict reading with a fallback to the backup, and saving
// through a synced temporary file renamed over the old one.
#include "platform/pref_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/log.h"

namespace {
using Json = nlohmann::json;
using ValueMap = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

// The format needs depth 2 (file object, entry object); anything much deeper is junk, and
// refusing it while parsing keeps a hostile file from building a huge tree.
constexpr int kMaxDepth = 8;

// The shortest decimal of the largest float lies a little above it; anything from half a
// step above it on rounds to infinity.
constexpr double kFloatOverflow = double(std::numeric_limits<float>::max()) + 0x1p103;

struct TooDeepError : std::runtime_error {
    TooDeepError() : std::runtime_error("nested too deeply") {}
};

std::string ErrnoText() {
    return std::strerror(errno);
}

std::function<void()>& BeforeRenameHook() {
    static std::function<void()> hook;
    return hook;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = ErrnoText();
        return ReadResult::Failed;
    }
    text.clear();
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    if (failed) error = ErrnoText();
    std::fclose(f);
    return failed ? ReadResult::Failed : ReadResult::Ok;
}

// Fills out from the file's text, or returns false with the reason. Every exception of the
// JSON library is caught here, not only parse errors.
bool ParseStore(const std::string& text, ValueMap& out, std::string& reason) {
    try {
        Json doc = Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start ||
                 event == Json::parse_event_t::array_start) &&
                depth >= kMaxDepth)
                throw TooDeepError();
            return true;
        });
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

// Writes text to path and forces it to the disk; returns an error text or "".
std::string WriteSynced(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot create " + path + ": " + ErrnoText();
    std::string error;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0 ||
        ::fsync(::fileno(f)) != 0)
        error = "cannot write " + path + ": " + ErrnoText();
    if (std::fclose(f) != 0 && error.empty()) error = "cannot write " + path + ": " + ErrnoText();
    return error;
}

// Makes backupPath a copy of the current file: a hard link when the file system has them
// (free and instant), else a synced copy.
std::string KeepBackup(const std::string& path, const std::string& backupPath) {
    if (std::remove(backupPath.c_str()) != 0 && errno != ENOENT)
        return "cannot replace " + backupPath + ": " + ErrnoText();
    if (::link(path.c_str(), backupPath.c_str()) == 0) return "";
    std::string text, error;
    if (ReadWholeFile(path, text, error) != ReadResult::Ok)
        return "cannot read " + path + " to back it up: " + error;
    return WriteSynced(backupPath, text);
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

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

PrefStore::PrefStore(std::string filePath) : filePath_(std::move(filePath)) {
    Load();
}

void PrefStore::Load() {
    if (filePath_.empty()) return;
    std::string text, reason;
    ReadResult read = ReadWholeFile(filePath_, text, reason);
    if (read == ReadResult::Missing) return;
    if (read == ReadResult::Ok && ParseStore(text, values_, reason)) return;

    std::string line = "Preferences file " + filePath_ + " could not be read (" + reason + ")";
    const std::string corruptPath = filePath_ + ".corrupt";
    if (std::rename(filePath_.c_str(), corruptPath.c_str()) == 0) {
        line += "; set aside as " + corruptPath;
    } else {
        line += "; could not set it aside as " + corruptPath + " (" + ErrnoText() + ")";
        // The damaged file is still in place: it must not become the next backup.
        mainFileGood_ = false;
    }
    const std::string backupPath = filePath_ + ".bak";
    std::string backupReason;
    read = ReadWholeFile(backupPath, text, backupReason);
    if (read == ReadResult::Ok && ParseStore(text, values_, backupReason)) {
        line += "; restored the backup " + backupPath;
    } else if (read == ReadResult::Missing) {
        line += "; starting from defaults";
    } else {
        line += "; the backup " + backupPath + " could not be read either (" + backupReason +
                "); starting from defaults";
    }
    Log::Warning(line);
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
    const std::string tempPath = filePath_ + ".tmp";
    std::string error;
    try {
        error = WriteSynced(tempPath, Serialize(values_));
        if (error.empty() && mainFileGood_ && FileExists(filePath_))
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
    std::remove(tempPath.c_str());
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
