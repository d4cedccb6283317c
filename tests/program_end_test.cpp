// Ending the process at once (ProgramEnd::EndProcess, what the game's main asks for): the
// run's saves, log and trace are all on disk, and a warm-up job still running does not
// hold the process back. Each run happens in a child process, since it ends its process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/pref_store.h"
#include "platform/host/program.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes a preference as its scene is torn down, after the last frame's save.
class WritesAtTeardown : public Component {
  public:
    void OnDestroy() override { PlayerPrefs::SetInt("WrittenAtTeardown", 7); }
};

// Writes a preference in its first frame and looks for it in the file in its second: what
// a frame writes is on disk before the next frame starts.
class LooksForItsWriteOnDisk : public Component {
  public:
    void Update() override {
        if (++frames_ == 1) PlayerPrefs::SetInt("WrittenInAFrame", 1);
        if (frames_ != 2) return;
        std::ifstream in(PlayerPrefs::Current().FilePath());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("\"WrittenInAFrame\"") != std::string::npos)
            PlayerPrefs::SetInt("SeenOnDisk", 1);
    }

  private:
    int frames_ = 0;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = FreshTempFolder("sugarfall_end_test");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program in a child that ends its own process; returns its exit status, or
    // -1 when it did not end within a minute (it was killed). With `errPath` the child's
    // stderr goes to that file.
    int RunInChild(const std::vector<std::string>& args, std::function<void()> warmUp,
                   const fs::path& errPath = {}) {
        const pid_t child = fork();
        if (child == 0) {
            if (!errPath.empty()) {
                const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(98);
                close(fd);
            }
            RegisterPlayScenes();
            std::vector<std::string> all{"sugarfall"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            RunProgram(static_cast<int>(all.size()), argv.data(), std::move(warmUp),
                       ProgramEnd::EndProcess);
            _exit(99);  // never reached: the run ends the process itself
        }
        return WaitForChild(child);
    }

    // The child's exit status, -2 when it did not exit by itself, or -1 when it did not end
    // within a minute (it is killed then).
    static int WaitForChild(pid_t child) {
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }

    // Runs the game's own program (not a fork of this process: a window's SDL in a fork
    // of a process whose other tests have threads and SDL state of their own can hang);
    // returns its exit status, or -1 when it did not end within a minute.
    int RunGameProgram(const std::vector<std::string>& args, const fs::path& errPath) {
        std::vector<std::string> all{SUGARFALL_GAME_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -3;
        return WaitForChild(child);
    }

    fs::path dir;
};

TEST_F(ProgramEndTest, TheRunIsSavedAndWrittenBeforeTheProcessEnds) {
    std::ofstream(dir / "drops.txt") << "0.2 drop -0.3\n1.4 drop -0.3\n";
    const int status = RunInChild(
        {"--headless", "--scene", "FreeMode", "--script", (dir / "drops.txt").string(), "--seconds",
         "4", "--data-dir", (dir / "data").string(), "--trace", (dir / "trace.jsonl").string()},
        {});
    ASSERT_EQ(status, 0);
    // The two 2s merged: the high score is saved, and the trace holds the run to its end.
    EXPECT_NE(Read(dir / "data" / "prefs.json").find("\"HighScore\""), std::string::npos);
    const std::string trace = Read(dir / "trace.jsonl");
    EXPECT_NE(trace.find("\"event\":\"merge\""), std::string::npos);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the last line is whole";
    // A line the run's first frames write (whatever an earlier test in this process made).
    const std::string log = Read(dir / "data" / "log.txt");
    EXPECT_NE(log.find("Loading the rewarded ad."), std::string::npos) << log;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << "the log's last line is whole";
}

TEST_F(ProgramEndTest, AWarmUpJobStillRunningDoesNotHoldTheProcessBack) {
    // A job that would never end by itself: a run that waited for the workers would hang.
    const int status = RunInChild({"--headless", "--scene", "FreeMode", "--frames", "5",
                                   "--data-dir", (dir / "data").string()},
                                  [] {
                                      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
                                  });
    EXPECT_EQ(status, 0);
}

TEST_F(ProgramEndTest, AWindowRunSavesEachFramesWritesAndWhatItsSceneWritesAsItIsTornDown) {
    SceneManager::RegisterScene("ProgramEndTest/Teardown", [](Scene&) {
        GameObject::Create("Writer")->AddComponent<WritesAtTeardown>();
        GameObject::Create("Looker")->AddComponent<LooksForItsWriteOnDisk>();
    });
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int status = RunInChild({"--scene", "ProgramEndTest/Teardown", "--frames", "3",
                                   "--data-dir", (dir / "data").string()},
                                  {});
    ASSERT_EQ(status, 0);
    const std::string saved = Read(dir / "data" / "prefs.json");
    EXPECT_NE(saved.find("\"SeenOnDisk\""), std::string::npos);
    EXPECT_NE(saved.find("\"WrittenAtTeardown\""), std::string::npos);
}

// The window's picture on a full disk: one warning naming the file and the error, the run
// ends as asked and its exit code is 1; the same window written to a file ends with 0.
TEST_F(ProgramEndTest, AWindowsScreenshotOnAFullDiskIsReportedAndEndsWithCodeOne) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        fs::path shot;
        int code;
    };
    const Case cases[] = {{"/dev/full", 1}, {dir / "shot.png", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot.string());
        const fs::path err = dir / "stderr.txt";
        const int status =
            RunGameProgram({"--scene", "FreeMode", "--frames", "3", "--size", "270x480",
                            "--data-dir", (dir / "data").string(), "--screenshot", c.shot.string()},
                           err);
        EXPECT_EQ(status, c.code);
        const std::string said = Read(err);
        const std::string warning =
            "Screenshot /dev/full could not be written: No space left on device";
        size_t times = 0;
        for (size_t at = said.find(warning); at != std::string::npos;
             at = said.find(warning, at + 1))
            ++times;
        EXPECT_EQ(times, c.code == 1 ? 1u : 0u) << said;
        if (c.code == 0) {
            EXPECT_GT(fs::file_size(c.shot), 100u);
            EXPECT_EQ(Read(c.shot).substr(1, 3), "PNG");
        }
    }
}

}  // namespace
