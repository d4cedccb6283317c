// One data folder, one writer: the first run holds the folder, a second run on it reads the
// saves and never writes them (and says so), a killed holder leaves no lock behind, and no
// save touches a temporary file it did not make.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/data_folder.h"
#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/host/program.h"
#include "scenes/all_scenes.h"
#include "tests/file_bytes.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {
using State = DataFolderLock::State;

// The names in dir that start with prefix.
std::vector<std::string> Named(const fs::path& dir, const std::string& prefix) {
    // A directory is listed in no fixed order, so the names are sorted to compare with a fixed
    // list. Searching backwards from position 0 can match only at the start of a name.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Runs the program in a forked child (it ends its own process); returns its exit status.
// The child's stderr goes to errPath.
int RunProgramInChild(std::vector<std::string> args, const fs::path& errPath) {
    const pid_t child = fork();
    if (child == 0) {
        // Stderr is redirected before the program starts, so its first messages are caught as
        // well. If the file can't be opened, the child keeps the stderr it inherited.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err >= 0) ::dup2(err, 2);
        RegisterAllScenes();
        args.insert(args.begin(), "sugarfall");
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so the program's name has to be inserted
        // before this loop and args must not change after it.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        RunProgram(static_cast<int>(args.size()), argv.data(), {}, ProgramEnd::EndProcess);
        // Reached only if RunProgram returns, and 99 makes that visible. Ending with _exit keeps
        // the child from going on into the parent's remaining tests or running its exit handlers.
        _exit(99);
    }
    int status = 0;
    // Negative results can't be mistaken for an exit status, which is 0 to 255: -1 means the wait
    // failed, -2 that the child was ended by a signal.
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// True when some line of the trace holds every one of the pieces.
bool HasLine(const std::string& trace, const std::vector<std::string>& pieces) {
    // Goes line by line, so pieces spread over two events don't count as a match; within a line
    // their order doesn't matter. A last line without a newline is read to the end of the text.
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(start, end - start);
        if (std::all_of(pieces.begin(), pieces.end(),
                        [&](const std::string& p) { return line.find(p) != std::string::npos; }))
            return true;
        start = end + 1;
    }
    return false;
}

class DataFolderLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = FreshTempFolder("sugarfall_lock_test");
        ASSERT_FALSE(dir.empty());
        // The data folder sits one level down, so scripts, traces and stderr files can be put in
        // dir without being among the saves.
        data = dir / "data";
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, data;
};

TEST_F(DataFolderLockTest, TheFirstHoldsTheFolderTheNextIsToldAndTheLockGoesWithItsHolder) {
    {
        DataFolderLock first(data.string());
        EXPECT_EQ(first.state(), State::Held) << first.error();
        // Both locks are taken in this one process, so the lock has to tell two holders apart even
        // there.
        DataFolderLock second(data.string());
        EXPECT_EQ(second.state(), State::HeldElsewhere);
        DataFolderLock elsewhere((dir / "other").string());
        EXPECT_EQ(elsewhere.state(), State::Held) << "another folder is another lock";
    }
    EXPECT_EQ(DataFolderLock(data.string()).state(), State::Held) << "released with its holder";

    // A holder killed with SIGKILL: the system lets go of its lock.
    int ready[2];
    // The pipe tells the parent when the child has tried for the lock, so there is no guessing
    // with a sleep. The child then only pauses, so its lock object is never destroyed and only its
    // death can release the folder.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        DataFolderLock held(data.string());
        const char state = held.state() == State::Held ? 'h' : 'x';
        (void)!write(ready[1], &state, 1);
        for (;;) pause();
    }
    ::close(ready[1]);
    // The parent's own writing end is closed by now, so if the child dies without writing, the
    // read returns 0 and the test fails instead of waiting for ever.
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(state, 'h');
    EXPECT_EQ(DataFolderLock(data.string()).state(), State::HeldElsewhere);
    kill(child, SIGKILL);
    // kill only sends the signal; waiting for the child makes sure it has ended, and its files are
    // closed, before the lock is tried again.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(DataFolderLock(data.string()).state(), State::Held) << "a crash leaves no stuck lock";
}

TEST_F(DataFolderLockTest, APlantedLockFileIsNeitherFollowedNorWaitedOn) {
    const fs::path outside = dir / "outside.txt";
    WriteBytes(outside, "keep me");
    const fs::path lock = data / DataFolderLock::kFileName;
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"a link", [&] { fs::create_symlink(outside, lock); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
        {"a folder", [&] { fs::create_directory(lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, whichever kind it was. For a link this removes the
        // link and not the file it points to.
        fs::remove_all(lock);
        c.plant();
        // Opening a FIFO the ordinary way can block until someone opens its other end, so a lock
        // that waited would hang the test here.
        DataFolderLock taken(data.string());
        EXPECT_EQ(taken.state(), State::Unavailable);
        EXPECT_NE(taken.error(), "");
        EXPECT_EQ(ReadBytes(outside), "keep me");
    }
}

TEST_F(DataFolderLockTest, AStoreOnAHeldFolderReadsTheSavesAndNeverWritesThem) {
    const fs::path prefs = data / "prefs.json";
    {
        PrefStore first(prefs.string());
        first.SetInt("HighScore", 1688);
        first.Save();
    }
    const std::string saved = ReadBytes(prefs);
    // Another process's temporary file, mid-save: no one else's save removes or renames it.
    WriteBytes(data / "prefs.json.tmp-other1", "theirs");
    WriteBytes(data / "prefs.json.tmp", "an older build's");

    // The store is told that the folder is held elsewhere; no lock is taken in this test.
    PrefStore second(prefs.string(), PrefStore::Access::HeldElsewhere);
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_EQ(second.GetInt("HighScore"), 1688);
    second.SetInt("HighScore", 0);
    second.SetString("Vibration", "false");
    second.Save();
    // The changes stay unsaved, so the store still counts as dirty after Save, and the file must
    // match byte for byte what it was.
    EXPECT_TRUE(second.Dirty()) << "kept in memory";
    EXPECT_EQ(ReadBytes(prefs), saved);

    // The folder's writer saves beside the other files, leaving them as they are.
    PrefStore writer(prefs.string());
    writer.SetInt("HighScore", 1700);
    writer.Save();
    EXPECT_FALSE(writer.Dirty());
    EXPECT_EQ(PrefStore(prefs.string()).GetInt("HighScore"), 1700);
    EXPECT_EQ(ReadBytes(data / "prefs.json.tmp-other1"), "theirs");
    EXPECT_EQ(ReadBytes(data / "prefs.json.tmp"), "an older build's");
    // The writer's own temporary file must be gone after its save, leaving just the two that were
    // planted.
    EXPECT_EQ(Named(data, "prefs.json.tmp"),
              (std::vector<std::string>{"prefs.json.tmp", "prefs.json.tmp-other1"}));

    // A damaged file is the writer's to set aside, not the second run's.
    WriteBytes(prefs, "{ torn");
    Log::ClearCapture();
    PrefStore reader(prefs.string(), PrefStore::Access::HeldElsewhere);
    EXPECT_EQ(ReadBytes(prefs), "{ torn");
    EXPECT_TRUE(Named(data, "prefs.json.corrupt-").empty());
    // The backup is one save behind: the first store saved 1688 and the writer then saved 1700, so
    // with the main file torn the score falls back to 1688.
    EXPECT_EQ(reader.GetInt("HighScore"), 1688) << "from the backup";
}

TEST_F(DataFolderLockTest, ASecondRunOnAHeldFolderPlaysSavesNothingAndSaysWhy) {
    const fs::path prefs = data / "prefs.json";
    {
        PrefStore first(prefs.string());
        first.SetInt("HighScore", 1688);
        first.Save();
    }
    const std::string saved = ReadBytes(prefs);
    // This process stands for the first window: it holds the folder while the second runs.
    std::optional<DataFolderLock> first(std::in_place, data.string());
    ASSERT_EQ(first->state(), State::Held);
    // Both candies fall at the same place, 1.2 seconds apart, so that the second can land on the
    // first and merge. The run's 3 seconds leave time for it, and the merge event then proves that
    // a game was really played.
    WriteBytes(dir / "drops.txt", "0.2 drop -0.3\n1.4 drop -0.3\n");
    const int status = RunProgramInChild(
        {"--headless", "--scene", "FreeMode", "--script", (dir / "drops.txt").string(), "--seconds",
         "3", "--data-dir", data.string(), "--trace", (dir / "trace.jsonl").string()},
        dir / "stderr.txt");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(prefs), saved) << "the second run's copy never reaches the disk";
    EXPECT_TRUE(Named(data, "prefs.json.tmp").empty());
    const std::string trace = ReadBytes(dir / "trace.jsonl");
    EXPECT_TRUE(HasLine(
        trace, {R"("event":"dataLock")", R"("dir":")" + data.string() + '"', R"("held":false)"}))
        << trace.substr(0, 2000);
    EXPECT_TRUE(HasLine(trace, {R"("event":"merge")"})) << "the game was played";
    EXPECT_NE(ReadBytes(dir / "stderr.txt").find("in use by another run of the game"),
              std::string::npos)
        << ReadBytes(dir / "stderr.txt");

    // On its own, the next run is the writer again.
    first.reset();
    // Two frames are enough, since only the lock event at the start of the trace is looked for.
    EXPECT_EQ(RunProgramInChild({"--headless", "--scene", "FreeMode", "--frames", "2", "--data-dir",
                                 data.string(), "--trace", (dir / "trace2.jsonl").string()},
                                dir / "stderr2.txt"),
              0);
    EXPECT_TRUE(
        HasLine(ReadBytes(dir / "trace2.jsonl"), {R"("event":"dataLock")", R"("held":true)"}));
}

TEST_F(DataFolderLockTest, TheFrontScreensOfASecondRunSayItWillNotSave) {
    std::optional<DataFolderLock> first(std::in_place, data.string());
    ASSERT_EQ(first->state(), State::Held);
    // The held pass has to come first: the lock is let go at the start of the second pass and is
    // not taken again.
    for (bool held : {true, false}) {
        if (!held) first.reset();
        for (const char* scene : {"Loading", "MainMenu"}) {
            SCOPED_TRACE(std::string(scene) + (held ? ", held elsewhere" : ", free"));
            const fs::path trace = dir / (std::string(scene) + ".jsonl");
            EXPECT_EQ(RunProgramInChild({"--headless", "--scene", scene, "--frames", "3",
                                         "--data-dir", data.string(), "--trace", trace.string()},
                                        dir / "stderr.txt"),
                      0);
            // Checked both ways: the notice must be shown while the folder is held and must not be
            // once it is free. Both passes use the same trace file, so the second relies on the
            // program starting it afresh.
            EXPECT_EQ(HasLine(ReadBytes(trace), {R"("event":"savesNotice")", R"("shown":true)"}),
                      held);
        }
    }
}
}  // namespace
