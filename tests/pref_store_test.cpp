// The preference store: kinds, reopening, damaged files, saves cut short by a crash, and
// the PlayerPrefs face.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "tests/file_bytes.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// A saved key of one kind and number ("f0", "i3"), appended rather than added to a literal
// (GCC 12 warns wrongly about that form in Release builds).
std::string Key(char kind, size_t i) {
    // The count comes first: one copy of kind, so 'f' and 0 give "f0". With the two arguments
    // swapped both would convert silently, and 'f' would become a length of 102.
    std::string key(1, kind);
    key += std::to_string(i);
    return key;
}

// Searches what the log has captured since the last Log::ClearCapture, so a count taken from it
// covers just the steps after that call. The match is a plain substring, which is why callers pass
// a whole path.
std::vector<std::string> WarningsMentioning(const std::string& text) {
    std::vector<std::string> found;
    for (const LogLine& line : Log::Captured())
        if (line.level == LogLevel::Warning && line.text.find(text) != std::string::npos)
            found.push_back(line.text);
    return found;
}

// Lets floats be compared by bit pattern: 0.f and -0.f are equal under ==, but their bits are
// 0x00000000 and 0x80000000.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Gives a test its own folder and the path of a preference file that does not exist yet. Opening
// stores is left to the test, since when a store is opened is often the very thing under test.
class PrefStoreTest : public ::testing::Test {
  protected:
    // The capture is cleared here because several tests end by expecting it to be empty. If the
    // folder can't be made, the fatal assertion skips the test body, and dir is still empty when
    // TearDown runs.
    void SetUp() override {
        Log::SetEcho(false);
        Log::ClearCapture();
        const fs::path pattern = FreshTempFolder("pref_store_test");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
        path = (dir / "prefs.json").string();
    }
    void TearDown() override {
        // The hook is set on the class, not on one store, so one left in place would also fire in
        // the saves of later tests.
        PrefStore::SetBeforeRenameHook({});
        fs::remove_all(dir);
        Log::SetEcho(true);
    }

    fs::path dir;
    std::string path;
};

TEST_F(PrefStoreTest, KindsAreKeptAndAnotherKindReadsTheDefault) {
    PrefStore store(path);
    store.SetInt("HighScore", 12);
    store.SetFloat("SoundVolume", 0.5f);
    store.SetString("Digits", "12");
    store.SetString("Replaced", "text");
    store.SetInt("Replaced", 3);  // a new kind replaces the old one
    store.Save();

    PrefStore reopened(path);
    // The same expectations run on the store that wrote the values and on one that read them from
    // the file, so the trace tells a mistake in memory from one in saving or loading.
    for (const PrefStore* s : {&store, &reopened}) {
        SCOPED_TRACE(s == &store ? "in memory" : "reopened");
        EXPECT_EQ(s->GetInt("HighScore"), 12);
        EXPECT_EQ(s->GetFloat("SoundVolume"), 0.5f);
        EXPECT_EQ(s->GetString("Digits"), "12");
        EXPECT_EQ(s->GetInt("Replaced"), 3);

        // The defaults differ from what a conversion would give: the int 12 read as a float must
        // yield 7.5, not 12, and the string "12" read as an int must yield -1.
        EXPECT_EQ(s->GetFloat("HighScore", 7.5f), 7.5f);
        EXPECT_EQ(s->GetString("HighScore", "none"), "none");
        EXPECT_EQ(s->GetInt("SoundVolume", -1), -1);
        EXPECT_EQ(s->GetString("SoundVolume", "none"), "none");
        EXPECT_EQ(s->GetInt("Digits", -1), -1);
        EXPECT_EQ(s->GetFloat("Digits", 2.f), 2.f);
        EXPECT_EQ(s->GetString("Replaced", "gone"), "gone");
        EXPECT_EQ(s->GetInt("Missing", 4), 4);
        EXPECT_FALSE(s->HasKey("Missing"));

        using E = std::pair<std::string, PrefKind>;
        // Compared as a vector, so order counts: entries come sorted by key, although HighScore
        // was set first and Digits third.
        EXPECT_EQ(s->Entries(), (std::vector<E>{{"Digits", PrefKind::String},
                                                {"HighScore", PrefKind::Int},
                                                {"Replaced", PrefKind::Int},
                                                {"SoundVolume", PrefKind::Float}}));
    }

    // A reader that knows nothing of the store can tell the kinds apart.
    nlohmann::json doc = nlohmann::json::parse(ReadBytes(path));
    // Comparing parsed documents leaves whitespace and key order free, but fixes the shape: a key
    // maps to an object whose single member names the kind.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"Digits": {"string": "12"},
        "HighScore": {"int": 12}, "Replaced": {"int": 3}, "SoundVolume": {"float": 0.5}})"));
}

TEST_F(PrefStoreTest, ValuesComeBackExactlyAfterReopening) {
    // Values that a short decimal form would spoil. The float after 1 is about 1.00000012, which
    // six significant digits would turn back into 1; the others cover the sign of zero and both
    // ends of the range, down to the smallest denormal.
    const std::vector<float> floats = {0.1f,
                                       1.f / 3.f,
                                       -0.f,
                                       std::nextafter(1.f, 2.f),
                                       16777215.f,
                                       -123456.789f,
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::max()};
    const std::vector<int> ints = {0, -1, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()};
    // The length 10 is spelled out (3 + 1 + 6) because a string built from the bare literal would
    // stop at the NUL and hold just "nul".
    const std::vector<std::string> strings = {"", "한국어 ไทย Ελληνικά",
                                              "quote \" backslash \\ newline \n tab \t",
                                              std::string("nul\0inside", 10)};
    {
        PrefStore store(path);
        for (size_t i = 0; i < floats.size(); ++i) store.SetFloat(Key('f', i), floats[i]);
        for (size_t i = 0; i < ints.size(); ++i) store.SetInt(Key('i', i), ints[i]);
        for (size_t i = 0; i < strings.size(); ++i) store.SetString(Key('s', i), strings[i]);
        store.SetString("ключ 키", "unicode key");
        store.Save();
    }
    PrefStore reopened(path);
    // The default 99 is not among the saved values, so a lost key can't pass for a stored one.
    // Likewise "?" below tells a stored empty string from a missing key.
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(Bits(reopened.GetFloat(Key('f', i), 99.f)), Bits(floats[i]))
            << "float " << floats[i];
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(reopened.GetInt(Key('i', i), 99), ints[i]);
    for (size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(reopened.GetString(Key('s', i), "?"), strings[i]);
    EXPECT_EQ(reopened.GetString("ключ 키"), "unicode key");
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(PrefStoreTest, DirtyUntilSavedAndUnchangedWritesCostNothing) {
    PrefStore store(path);
    EXPECT_FALSE(fs::exists(path));  // a missing file is just an empty store
    store.SetInt("Level", 2);
    EXPECT_TRUE(store.Dirty());
    store.SaveIfDirty();
    EXPECT_FALSE(store.Dirty());
    EXPECT_EQ(PrefStore(path).GetInt("Level"), 2);

    // Writing the value already held leaves the store clean, so SaveIfDirty has nothing to do
    // after it.
    store.SetInt("Level", 2);
    EXPECT_FALSE(store.Dirty());
    // Zero is saved first so that the store is clean again, and the dirty flag checked below can
    // come from the change of sign alone.
    store.SetFloat("Zero", 0.f);
    store.SaveIfDirty();
    store.SetFloat("Zero", -0.f);  // a different float, though it compares equal
    EXPECT_TRUE(store.Dirty());
}

TEST_F(PrefStoreTest, NonFiniteFloatIsRefusedSoTheFileStaysReadable) {
    PrefStore store(path);
    store.SetFloat("SoundVolume", 0.75f);
    // JSON has no number for NaN or infinity. A refused write leaves the key as it was:
    // SoundVolume stays 0.75 and Other is never created.
    store.SetFloat("SoundVolume", std::nanf(""));
    store.SetFloat("Other", std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.GetFloat("SoundVolume"), 0.75f);
    EXPECT_FALSE(store.HasKey("Other"));
    store.Save();
    // Drops whatever the refused writes logged, so the last check speaks for the reopening alone.
    Log::ClearCapture();
    EXPECT_EQ(PrefStore(path).GetFloat("SoundVolume"), 0.75f);
    EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(PrefStoreTest, InMemoryStoreNeverTouchesTheDisk) {
    const fs::path oldFolder = fs::current_path();
    // A file written under a relative name would land in this empty folder, where the last check
    // would find it. The working directory belongs to the whole process, so it is put back before
    // the checks and before TearDown deletes the folder.
    fs::current_path(dir);
    PrefStore store("");
    store.SetInt("A", 1);
    store.Save();
    fs::current_path(oldFolder);
    EXPECT_EQ(store.GetInt("A"), 1);
    EXPECT_FALSE(store.Dirty());
    EXPECT_TRUE(fs::is_empty(dir));
}

// The bytes are a std::string because one case consists of NULs, which a C string could not carry.
struct DamagedFile {
    const char* name;
    std::string bytes;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// What lies at the .bak path when the store opens the damaged file.
enum class Backup { Good, None, Damaged };

TEST_F(PrefStoreTest, DamagedFileIsSetAsideAndTheStoreStillWorks) {
    // Some cases are not JSON at all, others are valid JSON of the wrong shape or range. One bad
    // entry condemns the whole file: the truncated case holds a complete HighScore of 12, yet 12
    // is never expected back. 2^40 cut to 32 bits would be 0, so a careless narrowing would go
    // unnoticed without its case.
    const std::vector<DamagedFile> cases = {
        {"empty", ""},
        {"zero bytes", std::string(64, '\0')},
        {"truncated", R"({"HighScore": {"int": 12}, "SoundVol)"},
        {"trailing garbage", R"({"HighScore": {"int": 12}} }{)"},
        {"int of 2^40", R"({"HighScore": {"int": 1099511627776}})"},
        {"int below the 32-bit range", R"({"HighScore": {"int": -2147483649}})"},
        {"int with a fraction", R"({"HighScore": {"int": 1.5}})"},
        {"float beyond the 32-bit range", R"({"SoundVolume": {"float": 1e39}})"},
        {"float given as a string", R"({"SoundVolume": {"float": "0.5"}})"},
        {"top-level array", R"([{"HighScore": {"int": 12}}])"},
        {"unknown kind", R"({"HighScore": {"double": 12}})"},
        {"two kinds in one entry", R"({"HighScore": {"int": 12, "float": 12.0}})"},
        {"bare value", R"({"HighScore": 12})"},
        {"nested junk", R"({"HighScore": {"int": {"int": [12]}}})"},
        {"invalid UTF-8 in a key", "{\"High\xff\xfeScore\": {\"int\": 12}}"},
        {"arrays 10000 deep", Repeat("[", 10000) + Repeat("]", 10000)},
        {"arrays 10000 deep in a value",
         R"({"HighScore": {"int": )" + Repeat("[", 10000) + Repeat("]", 10000) + "}}"},
        {"unclosed objects 100000 deep", Repeat(R"({"a":)", 100000)},
    };
    const std::string backupPath = path + ".bak";
    // The one file set aside by this case; older ones are cleared before each.
    auto setAside = [&] {
        // Matches by prefix, as the test does not fix what follows "corrupt-". Returning a list
        // lets the caller check that there is exactly one.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    for (Backup backup : {Backup::Good, Backup::None, Backup::Damaged}) {
        for (const DamagedFile& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (backup == Backup::Good   ? ", good backup"
                                                : backup == Backup::None ? ", no backup"
                                                                         : ", damaged backup"));
            // The previous case ended with a save, so its files must go first, or the writer below
            // would start from them.
            fs::remove(backupPath);
            fs::remove(path);
            if (backup == Backup::Good) {
                // The second save keeps the first as the backup.
                PrefStore writer(path);
                // The first save writes 7; the second writes 8 and leaves 7 in the backup. The 8
                // is then overwritten by the damaged bytes, so reading 7 later proves that the
                // backup was used.
                writer.SetInt("HighScore", 7);
                writer.SetString("Language", "Thai");
                writer.Save();
                writer.SetInt("HighScore", 8);
                writer.Save();
            } else if (backup == Backup::Damaged) {
                WriteBytes(backupPath, "{\"HighScore\": ");
            }
            for (const fs::path& old : setAside()) fs::remove(old);
            // Comes after the writer's saves, which would otherwise replace the damaged bytes. The
            // log is cleared last, so the warnings counted below start with the opening.
            WriteBytes(path, c.bytes);
            Log::ClearCapture();

            PrefStore store(path);

            // Opening moves the damaged file away and writes nothing in its place, even when the
            // values came from the backup; the path exists again after the next save.
            EXPECT_FALSE(fs::exists(path));
            const std::vector<fs::path> aside = setAside();
            ASSERT_EQ(aside.size(), 1u);
            const std::string corruptPath = aside[0].string();
            EXPECT_EQ(ReadBytes(corruptPath), c.bytes);
            EXPECT_EQ(WarningsMentioning(corruptPath).size(), 1u);
            if (backup == Backup::Good) {
                EXPECT_EQ(store.GetInt("HighScore"), 7);
                EXPECT_EQ(store.GetString("Language"), "Thai");
                EXPECT_EQ(store.Entries().size(), 2u);
            } else {
                EXPECT_TRUE(store.Entries().empty());
            }

            store.SetInt("Stars", 3);
            store.Save();
            PrefStore reopened(path);
            EXPECT_EQ(reopened.GetInt("Stars"), 3);
            EXPECT_EQ(reopened.GetInt("HighScore"), backup == Backup::Good ? 7 : 0);
            // The capture was not cleared since the first opening, so a count still at one means
            // that saving and reopening did not warn about the same file again.
            EXPECT_EQ(WarningsMentioning(corruptPath).size(), 1u);
        }
    }
}

struct InterruptedSave {
    const char* name;
    bool killBeforeRename;
};

TEST_F(PrefStoreTest, SaveCutShortBeforeTheRenameLeavesTheOldFile) {
    // The uninterrupted run is the control: it shows that the child's save does change the file
    // when nothing stops it.
    for (InterruptedSave c : {InterruptedSave{"killed before the rename", true},
                              InterruptedSave{"uninterrupted", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(path + ".bak");
        PrefStore store(path);
        store.SetInt("HighScore", 12);
        store.SetString("Name", "old");
        store.Save();
        const std::string oldBytes = ReadBytes(path);

        // Output still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Set in the child alone, whose memory is a copy, so the parent's saves run without
            // the hook. SIGKILL can't be caught, so no destructor or other cleanup runs, much as
            // in a real crash.
            if (c.killBeforeRename) PrefStore::SetBeforeRenameHook([] { raise(SIGKILL); });
            // One value changed, one added and one deleted, so a file mixing old and new state
            // would fail at least one check below.
            store.SetInt("HighScore", 99);
            store.SetFloat("SoundVolume", 0.25f);
            store.DeleteKey("Name");
            store.Save();
            // _exit skips destructors and exit handlers, which belong to the parent's test run.
            // The exit code carries the child's result back: 0 if the save left the store clean.
            _exit(store.Dirty() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        PrefStore reopened(path);
        if (c.killBeforeRename) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            EXPECT_EQ(ReadBytes(path), oldBytes);
            EXPECT_EQ(reopened.GetInt("HighScore"), 12);
            EXPECT_EQ(reopened.GetString("Name"), "old");
            EXPECT_FALSE(reopened.HasKey("SoundVolume"));
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(ReadBytes(path + ".bak"), oldBytes);
            EXPECT_EQ(reopened.GetInt("HighScore"), 99);
            EXPECT_EQ(reopened.GetFloat("SoundVolume"), 0.25f);
            EXPECT_FALSE(reopened.HasKey("Name"));
        }
        EXPECT_TRUE(Log::Captured().empty());

        // The parent's own next save goes through, whatever the child left behind.
        store.SetInt("HighScore", 13);
        // The parent's store still holds 12 and "old", since the child changed its own copy. In
        // the uninterrupted run this save therefore replaces the child's 99 with 13.
        store.Save();
        EXPECT_FALSE(store.Dirty());
        EXPECT_EQ(PrefStore(path).GetInt("HighScore"), 13);
        // Only a save killed before its rename leaves its temporary file behind.
        size_t temporaries = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            temporaries += entry.path().filename().string().rfind("prefs.json.tmp", 0) == 0;
        EXPECT_EQ(temporaries, c.killBeforeRename ? 1u : 0u);
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            if (entry.path().filename().string().rfind("prefs.json.tmp", 0) == 0)
                fs::remove(entry.path());
    }
}

TEST_F(PrefStoreTest, FailedSaveWarnsOnceAndKeepsTheValues) {
    fs::path folder = dir / "gone";
    fs::create_directory(folder);
    std::string filePath = (folder / "prefs.json").string();
    PrefStore store(filePath);
    // fs::remove deletes a folder only when it is empty, and from here on a save has nowhere to
    // put its file.
    fs::remove(folder);

    store.SetInt("HighScore", 40);
    store.Save();
    store.SetInt("HighScore", 41);
    // The failed save left the store dirty, so this one tries again and fails too; two failures
    // must still give one warning.
    store.SaveIfDirty();
    EXPECT_EQ(WarningsMentioning(filePath).size(), 1u);
    EXPECT_TRUE(store.Dirty());
    EXPECT_EQ(store.GetInt("HighScore"), 41);

    fs::create_directory(folder);
    // With the folder back, the same store saves the latest value, 41, without it being set again.
    store.Save();
    EXPECT_FALSE(store.Dirty());
    EXPECT_EQ(PrefStore(filePath).GetInt("HighScore"), 41);
}

TEST_F(PrefStoreTest, PlayerPrefsUsesTheCurrentStoreOrAnInMemoryOne) {
    PlayerPrefs::Use(nullptr);
    PlayerPrefs::SetInt("Coins", 5);
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 5);

    PrefStore store(path);
    PlayerPrefs::Use(&store);
    EXPECT_FALSE(PlayerPrefs::HasKey("Coins"));
    PlayerPrefs::SetFloat("SoundVolume", 0.3f);
    PlayerPrefs::SetString("Language", "Greek");
    PlayerPrefs::Save();
    // PlayerPrefs was given the address of a local store, so it must be switched away before that
    // store is destroyed.
    PlayerPrefs::Use(nullptr);

    PrefStore reopened(path);
    EXPECT_EQ(reopened.GetFloat("SoundVolume"), 0.3f);
    EXPECT_EQ(reopened.GetString("Language"), "Greek");
    EXPECT_EQ(PlayerPrefs::GetInt("Coins"), 5);
    // The in-memory store kept Coins while another store was in use, and it would keep it past
    // this test too, so it is emptied here.
    PlayerPrefs::DeleteAll();
}
}  // namespace
