// Saved files and folders that fight back: whatever sits at prefs.json, log.txt or the
// data folder's own name, the game starts with one clear warning, loses nothing that was
// there and never writes through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/data_folder.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/host/headless/headless_host.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"
#include "tests/file_bytes.h"
#include "tests/temp_folder.h"
#include "tests/unprivileged.h"

namespace fs = std::filesystem;

namespace {
// The names in dir that start with prefix, sorted.
std::vector<fs::path> Named(const fs::path& dir, const std::string& prefix) {
    // Entries are matched by name alone, whatever they are, so links, FIFOs and folders are found
    // as well as files. rfind from position 0 can match only at the start of the name.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    // A directory iterator promises no order.
    std::sort(found.begin(), found.end());
    return found;
}

// The first captured warning that contains the text, or "" when there is none, so callers test the
// result for being empty.
std::string WarningWith(const std::string& text) {
    for (const LogLine& line : Log::Captured())
        if (line.level == LogLevel::Warning && line.text.find(text) != std::string::npos)
            return line.text;
    return "";
}

// Counts from the last Log::ClearCapture, so a test clears the capture just before the run it
// wants to measure.
int Warnings() {
    int n = 0;
    for (const LogLine& line : Log::Captured()) n += line.level == LogLevel::Warning;
    return n;
}

// A well-formed store in the game's own format with that many keys besides "HighScore".
std::string ManyKeys(int count, int highScore) {
    // HighScore comes first so that each later key can bring its own leading comma; a count of 0
    // still gives a valid object.
    std::string text = "{\n  \"HighScore\": {\"int\": " + std::to_string(highScore) + "}";
    for (int i = 0; i < count; ++i)
        text += ",\n  \"Key" + std::to_string(i) + "\": {\"int\": " + std::to_string(i) + "}";
    return text + "\n}\n";
}

// Gives each test a temporary base folder with the game's data folder inside and a player's file
// beside it. The members are public because the case tables hold lambdas that reach them through a
// HostileFilesTest reference, which protected access would not allow from a derived test.
class HostileFilesTest : public ::testing::Test {
  public:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterPlayScenes();
        const fs::path pattern = FreshTempFolder("hostile_files");
        ASSERT_FALSE(pattern.empty());
        base = pattern;
        data = base / "data";
        fs::create_directory(data);
        prefs = data / "prefs.json";
        // Outside the data folder on purpose: if a write follows a planted link out of it, the
        // change shows up here.
        outside = base / "outside.txt";
        WriteBytes(outside, "a file of the player's, not the game's\n");
    }
    void TearDown() override {
        // The error_code overloads keep a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base, ec);
        Log::SetEcho(true);
    }

    // Starts the free mode on the data folder, plays a second, sets the high score and
    // ends the run (which saves). Returns "" or what went wrong, so that it can run in a
    // child process too.
    std::string PlayOnce(int newHighScore, int* seenHighScore = nullptr) {
        HeadlessHost::Options options;
        options.dataDir = data.string();
        HeadlessHost host(options);
        host.LoadScene("FreeMode");
        host.Seconds(1);
        if (!GameController::Instance) return "the free mode did not start";
        // Read before the new score is set, so this is what the game took from the saved file.
        if (seenHighScore) *seenHighScore = GameController::Instance->highScore;
        host.prefs().SetInt("HighScore", newHighScore);
        host.Frame();
        // Gathers the warnings captured so far for use in failure messages. The host is still
        // alive here, so a warning logged while it shuts down counts in Warnings() but is missing
        // from this text.
        lastWarning = "";
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) lastWarning += line.text + "\n";
        return "";
    }

    fs::path base, data, prefs, outside;
    std::string lastWarning;
};

// One row of the table: `plant` puts the obstacle at prefs.json before the game starts, and `kept`
// looks for it after the run has saved. A null warning means that the start must give none.
struct HostileFile {
    const char* name;
    // Returns void because the ASSERT macros need that. A failed one leaves just the lambda, and
    // the caller's loop carries on.
    std::function<void(HostileFilesTest&)> plant;
    const char* warning;  // a part of the one warning the start gives
    // What was there is still there (set aside, or untouched).
    std::function<void(HostileFilesTest&)> kept;
};

TEST_F(HostileFilesTest, EachHostilePrefsFileStartsTheGameWithItsWarningAndLosesNothing) {
    const std::vector<HostileFile> cases = {
        {"a huge file",
         [](HostileFilesTest& t) {
             const int fd = ::open(t.prefs.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);  // 64 MB, sparse
             ::close(fd);
         },
         "larger than 8 MB",
         [](HostileFilesTest& t) {
             // The size is asserted before aside[0] is read, here and in the cases below.
             auto aside = Named(t.data, "prefs.json.corrupt-");
             ASSERT_EQ(aside.size(), 1u);
             EXPECT_EQ(fs::file_size(aside[0]), 64u << 20);
         }},
        {"a store of 200,000 keys",
         [](HostileFilesTest& t) { WriteBytes(t.prefs, ManyKeys(200000, 4321)); }, nullptr,
         [](HostileFilesTest& t) {
             PrefStore reopened(t.prefs.string());
             EXPECT_EQ(reopened.GetInt("Key199999"), 199999);
             // 200,000 keys and HighScore make 200,001; a larger count is accepted because the
             // game may store keys of its own.
             EXPECT_GE(reopened.Entries().size(), 200001u);
             EXPECT_TRUE(Named(t.data, "prefs.json.corrupt-").empty());
         }},
        {"a FIFO", [](HostileFilesTest& t) { ASSERT_EQ(::mkfifo(t.prefs.c_str(), 0644), 0); },
         "a FIFO, not a regular file",
         [](HostileFilesTest& t) {
             // Opening a FIFO for reading normally blocks until someone writes to it, so the start
             // must recognise it without such an open. symlink_status likewise looks at the type
             // and opens nothing.
             auto aside = Named(t.data, "prefs.json.corrupt-");
             ASSERT_EQ(aside.size(), 1u);
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside[0])));
         }},
        {"a link to /dev/zero",
         [](HostileFilesTest& t) { fs::create_symlink("/dev/zero", t.prefs); },
         "a symbolic link to /dev/zero, a device, not a regular file",
         [](HostileFilesTest& t) {
             // /dev/zero has no end, so reading it to the end would never finish. The link itself
             // must have been moved, still pointing at its device.
             auto aside = Named(t.data, "prefs.json.corrupt-");
             ASSERT_EQ(aside.size(), 1u);
             EXPECT_EQ(fs::read_symlink(aside[0]), "/dev/zero");
         }},
        {"a folder",
         [](HostileFilesTest& t) {
             // The folder is given a file so that the test can tell moving it whole from replacing
             // it with an empty one.
             fs::create_directory(t.prefs);
             WriteBytes(t.prefs / "notes.txt", "kept");
         },
         "a folder, not a regular file",
         [](HostileFilesTest& t) {
             auto aside = Named(t.data, "prefs.json.corrupt-");
             ASSERT_EQ(aside.size(), 1u);
             EXPECT_EQ(ReadBytes(aside[0] / "notes.txt"), "kept");
         }},
        {"a link to a file elsewhere",
         [](HostileFilesTest& t) {
             WriteBytes(t.base / "elsewhere.json", R"({"HighScore": {"int": 4321}})");
             fs::create_symlink(t.base / "elsewhere.json", t.prefs);
         },
         "is a symbolic link to",
         [](HostileFilesTest& t) {
             // This link leads to a readable store, so its score is used and nothing is set aside.
             // The later save must not reach the target, which still holds 4321 rather than 5000.
             EXPECT_EQ(ReadBytes(t.base / "elsewhere.json"), R"({"HighScore": {"int": 4321}})");
             EXPECT_TRUE(Named(t.data, "prefs.json.corrupt-").empty());
         }},
    };
    for (const HostileFile& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case so that files set aside by one do not count in the next. What lies
        // in the base folder stays.
        fs::remove_all(data);
        fs::create_directory(data);
        c.plant(*this);
        // After planting and before the start, so the warnings counted belong to this run.
        Log::ClearCapture();
        // -1 is a score neither branch below expects, so a value that was never filled in cannot
        // pass for a real 0.
        int seen = -1;
        ASSERT_EQ(PlayOnce(5000, &seen), "");
        if (c.warning) {
            EXPECT_NE(WarningWith(c.warning), "") << lastWarning;
            EXPECT_EQ(Warnings(), 1) << lastWarning;
        } else {
            EXPECT_EQ(Warnings(), 0) << lastWarning;
        }
        // A file the store could read gives the game its high score.
        const bool readable = std::string(c.name).find("200,000") != std::string::npos ||
                              std::string(c.name).find("elsewhere") != std::string::npos;
        // The readable cases are recognised by words in their names, so renaming one changes what
        // is expected here. Otherwise the game starts from 0.
        EXPECT_EQ(seen, readable ? 4321 : 0);
        c.kept(*this);
        // The run's own save went to a regular prefs.json, and the next start reads it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(prefs)));
        // A fresh store reads the file from disk, so this proves the save and not a value in
        // memory.
        EXPECT_EQ(PrefStore(prefs.string()).GetInt("HighScore"), 5000);
        EXPECT_EQ(ReadBytes(outside), "a file of the player's, not the game's\n");
    }
}

TEST_F(HostileFilesTest, AnUnreadablePrefsFileIsNotCorruptAndIsLeftAsItIs) {
    const std::string saved = R"({"HighScore": {"int": 4321}})";
    WriteBytes(prefs, saved);
    // Mode 000 stops an ordinary user but not root, which is why the game runs through
    // unprivileged::Run below.
    fs::permissions(prefs, fs::perms::none);
    const unprivileged::Outcome run = unprivileged::Run(base, [this]() -> std::string {
        Log::ClearCapture();
        int seen = -1;
        // Problems are returned as text because a failed assertion inside a child process would
        // not count in this one.
        if (std::string failure = PlayOnce(5000, &seen); !failure.empty()) return failure;
        if (WarningWith("Permission denied").empty() || WarningWith("not damaged").empty())
            return "no warning that the file is unreadable but not damaged: " + lastWarning;
        if (Warnings() != 1) return "more than one warning: " + lastWarning;
        if (seen != 0) return "the game saw a high score it cannot have read";
        return std::string();
    });
    // Being unable to give up root says nothing about the game, so the test is skipped with the
    // reason rather than failed.
    if (!run.ran) GTEST_SKIP() << "mode 000 means nothing to root, and " << run.why;
    EXPECT_EQ(run.failure, "");
    // A file swapped in by a save would normally carry ordinary permission bits, so the unchanged
    // mode shows that this one was not replaced.
    EXPECT_EQ(fs::status(prefs).permissions() & fs::perms::all, fs::perms::none);
    EXPECT_EQ(ReadBytes(prefs), saved) << "neither moved nor saved over";
    EXPECT_TRUE(Named(data, "prefs.json.corrupt-").empty());
}

TEST_F(HostileFilesTest,
       PlantedLinksAtTheTemporaryFileTheBackupAndTheLogLeaveTheirTargetUntouched) {
    // Read before the links are planted, to compare with after each run.
    const std::string before = ReadBytes(outside);
    WriteBytes(prefs, R"({"HighScore": {"int": 10}})");
    for (const char* name : {"prefs.json.tmp", "prefs.json.bak"})
        fs::create_symlink(outside, data / name);
    // This save goes from 10 to 20 with both links in place. Writing through either would change
    // the player's file.
    ASSERT_EQ(PlayOnce(20), "");
    EXPECT_EQ(ReadBytes(outside), before);
    // Not a name any save uses now: it stays as it is, and so does its target.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data / "prefs.json.tmp")));
    // The trailing hyphen matters: it leaves out the planted prefs.json.tmp and matches just names
    // that go on after it.
    EXPECT_TRUE(Named(data, "prefs.json.tmp-").empty()) << "the save's own temporary went";
    // The backup is a name the save does use, so here the link must have given way to a real file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "prefs.json.bak")));
    EXPECT_EQ(PrefStore(prefs.string()).GetInt("HighScore"), 20);

    // A planted log.txt is refused, with a warning, and the game runs on without it.
    fs::remove(data / "log.txt");
    // The name has to be free first, since create_symlink fails on one that exists.
    fs::create_symlink(outside, data / "log.txt");
    Log::ClearCapture();
    ASSERT_EQ(PlayOnce(30), "");
    EXPECT_EQ(ReadBytes(outside), before);
    EXPECT_NE(WarningWith("log.txt cannot be written (it is a symbolic link to"), "")
        << lastWarning;
    // Refusing the log must not stop the scores from being saved.
    EXPECT_EQ(PrefStore(prefs.string()).GetInt("HighScore"), 30);
}

TEST_F(HostileFilesTest, CorruptFilesAreKeptApartNewestFirstAndOnlyAFew) {
    // Each is cut-off JSON with a digit of its own, so the contents tell later which ones were
    // kept.
    const std::vector<std::string> damaged = {"{1", "{2", "{3", "{4", "{5"};
    for (const std::string& bytes : damaged) {
        // Opening the store is enough to set the damaged file aside, which frees prefs.json for
        // the next round. All five happen in quick succession, so names built from the time alone
        // could collide.
        WriteBytes(prefs, bytes);
        PrefStore store(prefs.string());
    }
    // Its name carries the oldest date, so it would be the first to go if folders were counted
    // among the files to prune.
    fs::create_directory(data / "prefs.json.corrupt-19990101-000000");  // a folder set aside
    // A sixth damaged file makes the store prune again, now with the folder present.
    WriteBytes(prefs, "{6");
    { PrefStore store(prefs.string()); }
    std::vector<std::string> kept;
    for (const fs::path& p : Named(data, "prefs.json.corrupt-"))
        if (!fs::is_directory(p)) kept.push_back(ReadBytes(p));
    // Sorted by content, so the comparison does not depend on how the files were named. Of the
    // six, the last three must remain.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"{4", "{5", "{6"}));
    EXPECT_TRUE(fs::is_directory(data / "prefs.json.corrupt-19990101-000000"))
        << "a folder set aside is never removed";
}

// `reason` is the part of the system's error text that the warning must pass on. `unprivileged`
// marks a case that root would not run into.
struct UnusableFolder {
    const char* name;
    std::function<fs::path(HostileFilesTest&)> make;  // returns the --data-dir to give
    const char* reason;
    bool unprivileged;
};

TEST_F(HostileFilesTest, ADataFolderThatCannotBeMadeKeepsTheStoreInMemoryWithOneWarning) {
    const std::vector<UnusableFolder> cases = {
        {"a file in the way", [](HostileFilesTest& t) { return t.outside / "data"; },
         "Not a directory", false},
        {"the folder's own name taken by a file", [](HostileFilesTest& t) { return t.outside; },
         "Not a directory", false},
        {"no permission",
         [](HostileFilesTest& t) {
             // Read and execute without write: the folder can be listed and entered, but nothing
             // can be created in it.
             fs::create_directory(t.base / "locked");
             fs::permissions(t.base / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return t.base / "locked" / "data";
         },
         "Permission denied", true},
    };
    for (const UnusableFolder& c : cases) {
        SCOPED_TRACE(c.name);
        // Made here once, before the check may move to a process with fewer rights.
        const fs::path dir = c.make(*this);
        // Returns "" or what went wrong, so that the same check can run directly or through
        // unprivileged::Run.
        auto check = [&]() -> std::string {
            Log::ClearCapture();
            HeadlessHost::Options options;
            options.dataDir = dir.string();
            HeadlessHost host(options);
            host.LoadScene("FreeMode");
            host.Seconds(1);
            host.prefs().SetInt("HighScore", 7);
            host.Frame();
            // If there is no such warning the line is empty, the search for the reason fails, and
            // that is reported below.
            const std::string line = WarningWith("The data folder " + dir.string());
            if (line.find(c.reason) == std::string::npos ||
                line.find("in memory") == std::string::npos)
                return "no warning naming the folder and why: " + line;
            if (Warnings() != 1) return std::string("more than one warning");
            // An empty path is how the store shows that it lives in memory alone.
            if (!host.prefs().FilePath().empty()) return std::string("the store has a file");
            if (host.prefs().GetInt("HighScore") != 7) return std::string("the value was lost");
            return std::string();
        };
        if (c.unprivileged) {
            const unprivileged::Outcome run = unprivileged::Run(base, check);
            if (!run.ran) {
                std::printf("skipped \"%s\": %s\n", c.name, run.why.c_str());
                // Passes over this one case; GTEST_SKIP would leave the whole test.
                continue;
            }
            EXPECT_EQ(run.failure, "");
        } else {
            EXPECT_EQ(check(), "");
        }
        // In two of the cases the requested folder is this very file or lies beneath it, so it
        // must be neither replaced nor emptied.
        EXPECT_EQ(ReadBytes(outside), "a file of the player's, not the game's\n");
    }
}
// XDG_DATA_HOME set but empty, or to a relative path, means the default under HOME.
TEST_F(HostileFilesTest, AnEmptyOrRelativeXdgDataHomeMeansTheDefaultFolder) {
    const char* oldData = getenv("XDG_DATA_HOME");
    // Copied because a later setenv may invalidate what getenv returned. After that the pointer is
    // used just to tell unset from empty.
    const std::string oldDataValue = oldData ? oldData : "";
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const fs::path home = base / "home";
    fs::create_directories(home);
    // The environment belongs to the whole process, so the old values go back before the first
    // check below, and a failing check cannot leave them changed for other tests.
    setenv("HOME", home.c_str(), 1);
    std::vector<std::string> got;
    for (const char* value : {"", "relative/share"}) {
        setenv("XDG_DATA_HOME", value, 1);
        // The call makes the folder as well as naming it, which the is_directory check below
        // relies on.
        got.push_back(DefaultDataDir());
    }
    setenv("HOME", oldHome.c_str(), 1);
    if (oldData)
        setenv("XDG_DATA_HOME", oldDataValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    for (const std::string& dir : got) {
        // The trailing slash counts: fs::path treats "a/" and "a" as different paths.
        EXPECT_EQ(fs::path(dir), fs::path((home / ".local/share/Sugarfall").string() + "/"));
    }
    EXPECT_TRUE(fs::is_directory(home / ".local/share/Sugarfall"));
    EXPECT_FALSE(fs::exists("relative")) << "nothing under the working folder";
}

TEST_F(HostileFilesTest, SavesInTheOldDoubleNamedFolderMoveUpSoNoPlayerLosesThem) {
    const char* oldData = getenv("XDG_DATA_HOME");
    const std::string oldDataValue = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    // The old layout repeated the folder's name, so the old saves sit one level below the new
    // place.
    const fs::path folder = base / "Sugarfall", older = folder / "Sugarfall";
    fs::create_directories(older);
    WriteBytes(older / "prefs.json", R"({"HighScore": {"int": 321}})");
    WriteBytes(older / "prefs.json.bak", R"({"HighScore": {"int": 300}})");
    WriteBytes(older / "log.txt", "[info] an old run\n");

    // The first call does the move: it finds saves in the old place and none in the new.
    const std::string first = DefaultDataDir();
    // A later start with saves in both places keeps the ones in the new place.
    fs::create_directories(older);
    // A lower score planted in the old place after the move. If the second call moved it up as
    // well, 321 would turn into 1.
    WriteBytes(older / "prefs.json", R"({"HighScore": {"int": 1}})");
    const std::string second = DefaultDataDir();
    if (oldData)
        setenv("XDG_DATA_HOME", oldDataValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(fs::path(first), fs::path(folder.string() + "/"));
    EXPECT_EQ(second, first);
    // 321 was carried up by the first call and survived the second.
    EXPECT_EQ(PrefStore((folder / "prefs.json").string()).GetInt("HighScore"), 321);
    EXPECT_EQ(ReadBytes(folder / "prefs.json.bak"), R"({"HighScore": {"int": 300}})");
    EXPECT_EQ(ReadBytes(folder / "log.txt"), "[info] an old run\n");
    EXPECT_EQ(ReadBytes(older / "prefs.json"), R"({"HighScore": {"int": 1}})") << "left alone";
}
}  // namespace
