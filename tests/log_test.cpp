// The log's sinks: what the console shows at each level, log.txt and its rotation, files
// that are not what they seem, and the capture that only tests keep.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/log.h"
#include "platform/base/recording.h"
#include "platform/scene/application.h"
#include "platform/sound/haptics.h"
#include "tests/file_bytes.h"
#include "tests/full_disk.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// The log's file, echo, console level and recording switch are process-wide, so SetUp starts from
// a quiet console and an empty capture, and TearDown puts the settings back whatever a test
// changed.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path pattern = FreshTempFolder("log_test");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
        file = dir / "log.txt";
        Log::SetEcho(false);
        Log::ClearCapture();
    }
    void TearDown() override {
        // Detaches the log from its file before the folder is deleted.
        Log::SetFile("");
        Log::SetEcho(true);
        Log::SetConsoleLevel(LogLevel::Warning);
        Recording::SetOn(true);
        fs::remove_all(dir);
    }
    fs::path dir, file;
};

TEST_F(LogTest, TheConsoleShowsWarningsAndErrorsAndEverythingWhenVerbose) {
    ASSERT_TRUE(Log::SetFile(file.string()));
    // SetUp turned the echo off; without this the captured console would be empty.
    Log::SetEcho(true);
    for (LogLevel level : {LogLevel::Warning, LogLevel::Info}) {
        SCOPED_TRACE(Log::LevelName(level));
        Log::SetConsoleLevel(level);
        testing::internal::CaptureStderr();
        Log::Info("Updating 1");
        Log::Warning("Careful");
        Log::Error("Broken");
        const std::string console = testing::internal::GetCapturedStderr();
        // Info is the lower level: with the console set to it all three lines appear, and with
        // Warning the first is dropped.
        const std::string expected =
            std::string(level == LogLevel::Info ? "[info] Updating 1\n" : "") +
            "[warning] Careful\n[error] Broken\n";
        EXPECT_EQ(console, expected);
    }
    // Closes the file so that its bytes are complete before they are read. It holds six lines,
    // three from each pass.
    Log::SetFile("");
    // The file has every line, whatever the console showed.
    EXPECT_EQ(ReadBytes(file),
              "[info] Updating 1\n[warning] Careful\n[error] Broken\n"
              "[info] Updating 1\n[warning] Careful\n[error] Broken\n");
}

TEST_F(LogTest, TheFileRotatesIntoOneOlderGenerationAtItsCap) {
    const fs::path older = dir / "log.txt.1";
    const fs::path target = dir / "target.txt";
    std::ofstream(target) << "not the log's";
    fs::create_symlink(target, older);  // a planted link is replaced, never written through

    constexpr size_t kCap = 100;
    ASSERT_TRUE(Log::SetFile(file.string(), kCap));
    for (int i = 0; i < 30; ++i) Log::Info("line " + std::to_string(i) + " of the run");
    Log::SetFile("");
    EXPECT_EQ(ReadBytes(target), "not the log's");
    // symlink_status does not follow links, so a planted link still in place would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(older)));
    EXPECT_LE(fs::file_size(file), kCap);
    EXPECT_LE(fs::file_size(older), kCap + 40);
    EXPECT_NE(ReadBytes(file).find("line 29 of the run\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(older).find("line 0 "), std::string::npos) << "only one older generation";

    // A file already over the cap when the run starts is rotated before the first line.
    std::ofstream(file, std::ios::trunc) << std::string(kCap + 1, 'x');
    ASSERT_TRUE(Log::SetFile(file.string(), kCap));
    Log::Info("fresh");
    Log::SetFile("");
    EXPECT_EQ(ReadBytes(file), "[info] fresh\n");
    EXPECT_EQ(ReadBytes(older), std::string(kCap + 1, 'x'));
}

TEST_F(LogTest, ALogNameThatIsNotARegularFileIsRefusedWithAWarning) {
    const fs::path target = dir / "target.txt";
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so both paths come in as
        // parameters.
        void (*plant)(const fs::path& file, const fs::path& target);
        const char* says;
    };
    const Case cases[] = {
        {"a symbolic link", [](const fs::path& f, const fs::path& t) { fs::create_symlink(t, f); },
         "it is a symbolic link"},
        {"a FIFO, which must not block",
         [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "cannot be written"},
        {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); },
         "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so what the last one planted must go first.
        fs::remove_all(file);
        std::ofstream(target, std::ios::trunc) << "not the log's";
        c.plant(file, target);
        Log::ClearCapture();
        EXPECT_FALSE(Log::SetFile(file.string()));
        Log::Info("goes nowhere but the capture");
        // Two lines: SetFile's own warning comes first, then the Info line, which still reaches
        // the capture although there is no file.
        ASSERT_EQ(Log::Captured().size(), 2u);
        EXPECT_EQ(Log::Captured()[0].level, LogLevel::Warning);
        EXPECT_NE(Log::Captured()[0].text.find(c.says), std::string::npos)
            << Log::Captured()[0].text;
        // The link case points at this file, so a write that followed the link would show here.
        EXPECT_EQ(ReadBytes(target), "not the log's");
    }
}

// A full disk under the log: one warning naming the file and the error, then the log goes
// on without the file (the console and the capture still have every line).
TEST_F(LogTest, AFullDiskIsOneWarningAndTheLogGoesOnWithoutItsFile) {
    // The body runs in a child process whose files cannot grow past 200 bytes, and its returned
    // string is what comes back. The child's capture therefore has to be read inside the lambda.
    // Twenty lines need 10 * 25 + 10 * 26 = 510 bytes, so the limit is hit partway through.
    const std::string said = InAChildWhoseFilesStopAt(200, [&] {
        Log::SetFile(file.string());
        for (int i = 0; i < 20; ++i) Log::Info("line " + std::to_string(i) + " of the run");
        std::string warnings;
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) warnings += line.text + "\n";
        return std::to_string(Log::Count(LogLevel::Info, "line 19 of the run")) + "\n" + warnings;
    });
    EXPECT_EQ(said, "1\nThe log file " + file.string() +
                        " could not be written (File too large); the log goes on without a file\n");
    EXPECT_LE(fs::file_size(file), 200u);
    const std::string kept = ReadBytes(file);
    EXPECT_EQ(kept.find("[info] line 0 of the run\n"), 0u) << kept;
}

TEST_F(LogTest, WithoutRecordingNothingIsKeptInMemory) {
    // One switch governs three recorders: the log's capture, the haptics and the opened URLs.
    Recording::SetOn(false);
    for (int i = 0; i < 1000; ++i) {
        Log::Info("a line the game wrote");
        Haptics::Light();
        Application::OpenURL("https://example.org/");
    }
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(Log::Count("a line the game wrote"), 0);
    EXPECT_TRUE(Haptics::Recorded().empty());
    EXPECT_TRUE(Application::OpenedURLs().empty());
    // Recording can resume in the same run, and lines written from here on are kept again.
    Recording::SetOn(true);
    Log::Info("a line a test reads");
    EXPECT_EQ(Log::Count(LogLevel::Info, "a line a test reads"), 1);
}
}  // namespace

namespace {
TEST_F(LogTest, AOnceOnlyWarningIsWrittenOncePerKeyUntilTheKeysAreForgotten) {
    // The first argument is the key that decides whether a warning was already given; the second
    // is the text. Two keys, each used three times, give one line each.
    for (int i = 0; i < 3; ++i) {
        Log::WarningOnce("short table", "the table is short");
        Log::WarningOnce("no label", "a candy has no label");
    }
    EXPECT_EQ(Log::Count(LogLevel::Warning, "the table is short"), 1);
    EXPECT_EQ(Log::Count(LogLevel::Warning, "a candy has no label"), 1);
    Log::ResetOnceWarnings();
    Log::WarningOnce("short table", "the table is short");
    // Two, because forgetting the keys does not clear the capture: the first line is still there
    // beside the new one.
    EXPECT_EQ(Log::Count(LogLevel::Warning, "the table is short"), 2);
}
}  // namespace
