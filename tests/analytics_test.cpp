// The analytics wrapper and the local analytics client: every track operation as the
// client receives it, the one wrapper that initialises the client, and the file the client
// keeps: its lines, its cap, its setting to be off, and what a kill -9 at any moment leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ads/analytics_wrapper.h"
#include "platform/base/log.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/services/analytics.h"
#include "platform/services/local_analytics.h"
#include "scenes/run_services.h"
#include "tests/file_bytes.h"
#include "tests/full_disk.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Writes down what it is asked, one line a call.
class RecordingClient : public AnalyticsClient {
  public:
    void Initialize() override { calls.push_back("init"); }
    void AddDesignEvent(const std::string& id) override { calls.push_back("design " + id); }
    // The number follows the id after a space, so an event with a value can be told from one
    // without by its text alone.
    void AddDesignEvent(const std::string& id, float value) override {
        calls.push_back("design " + id + " " + Number(value));
    }
    void AddProgressionEvent(AnalyticsProgressionStatus s, const std::string& p1) override {
        calls.push_back(std::string("progression ") + AnalyticsStatusName(s) + " " + p1);
    }
    void AddProgressionEvent(AnalyticsProgressionStatus s, const std::string& p1,
                             const std::string& p2) override {
        calls.push_back(std::string("progression ") + AnalyticsStatusName(s) + " " + p1 + " " + p2);
    }
    void AddErrorEvent(AnalyticsErrorSeverity s, const std::string& message) override {
        calls.push_back(std::string("error ") + AnalyticsSeverityName(s) + " " + message);
    }
    void AddResourceEvent(AnalyticsFlowType flow, const std::string& currency, float amount,
                          const std::string& itemType, const std::string& itemId) override {
        calls.push_back(std::string("resource ") + AnalyticsFlowName(flow) + " " + currency + " " +
                        Number(amount) + " " + itemType + " " + itemId);
    }
    // Default stream formatting drops trailing zeros: 25 becomes "25" and 1250.5f becomes
    // "1250.5". The expected texts in the tests rely on that.
    static std::string Number(float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
    // Kept in order of arrival, so tests can check what came first as well as how many came.
    std::vector<std::string> calls;
};

// Both rooms build the run's services, so going from one to the other asks for them a second time.
void BuildRoom(Scene&) {
    BuildRunServices();
}

// Puts a recording client in the place of the real one for the length of a test. The test keeps
// its own pointer to it, so it can read the calls, and TearDown takes the client out again before
// the members, host included, are destroyed.
class AnalyticsWrapperTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SceneManager::RegisterScene("AnalyticsRoom", BuildRoom);
        SceneManager::RegisterScene("AnalyticsRoomToo", BuildRoom);
    }
    void SetUp() override { AnalyticsClient::Install(client); }
    void TearDown() override { AnalyticsClient::Install(nullptr); }
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    HeadlessHost host;
};

// Runs a table of operations, each beside the exact text the client should record for it. Empty
// parts still keep their colons, so three empty strings give "::".
TEST_F(AnalyticsWrapperTest, EveryTrackOperationSendsOneEventOfItsKind) {
    struct Case {
        std::function<void()> track;
        std::string sent;
    };
    const Case cases[] = {
        {[] { AnalyticsWrapper::TrackCustomEvent("a", "b", "c"); }, "design a:b:c"},
        {[] { AnalyticsWrapper::TrackCustomEvent("shop", "item", "grenade pack"); },
         "design shop:item:grenade pack"},
        {[] { AnalyticsWrapper::TrackCustomEvent("", "", ""); }, "design ::"},
        {[] { AnalyticsWrapper::TrackCustomEvent("score", 1250.5f); }, "design score 1250.5"},
        {[] { AnalyticsWrapper::TrackLevelStart("Level 3"); }, "progression Start Level 3"},
        {[] { AnalyticsWrapper::TrackLevelFail("Level 3", "jar full"); },
         "progression Fail Level 3 jar full"},
        {[] { AnalyticsWrapper::TrackLevelComplete("Level 3"); }, "progression Complete Level 3"},
        {[] { AnalyticsWrapper::TrackErrorEvent(AnalyticsErrorSeverity::Critical, "no sound"); },
         "error Critical no sound"},
        {[] {
             AnalyticsWrapper::TrackResourceEvent(AnalyticsFlowType::Sink, "coins", 25, "powerup",
                                                  "PowerUp2");
         },
         "resource Sink coins 25 powerup PowerUp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // The recorder is shared by all cases; without this the count of one would fail from the
        // second case on.
        client->calls.clear();
        c.track();
        ASSERT_EQ(client->calls.size(), 1u);
        EXPECT_EQ(client->calls[0], c.sent);
    }
    // Nothing more than the colons: three one-character parts make five characters.
    client->calls.clear();
    // "design " is cut off the front, leaving "x:y:z", which is five characters.
    AnalyticsWrapper::TrackCustomEvent("x", "y", "z");
    EXPECT_EQ(client->calls[0].substr(std::string("design ").size()).size(), 5u);
}

// Loads two scenes that both build the services, then looks for a second wrapper or a second
// "init" among the calls.
TEST_F(AnalyticsWrapperTest, OneWrapperForTheRunInitialisesTheClientOnce) {
    host.LoadScene("AnalyticsRoom");
    host.Frame();
    SceneManager::LoadScene("AnalyticsRoomToo");
    host.Frames(2);
    EXPECT_EQ(FindObjectsOfType<AnalyticsWrapper>().size(), 1u);
    // (The ad service of this build logs its failed loads: those are error events.)
    ASSERT_FALSE(client->calls.empty());
    // Being first matters as much as being single: no event may reach the client ahead of its
    // initialisation.
    EXPECT_EQ(client->calls[0], "init");
    EXPECT_EQ(std::count(client->calls.begin(), client->calls.end(), "init"), 1);
}

TEST_F(AnalyticsWrapperTest, ErrorLinesOfTheLogAreErrorEventsWhileTheWrapperLives) {
    Log::Error("before any wrapper");
    host.LoadScene("AnalyticsRoom");
    host.Frame();
    // Drops "init" and whatever the scene logged while loading, so the comparison below sees just
    // the three lines that follow.
    client->calls.clear();
    Log::Info("an info line");
    Log::Warning("a warning");
    Log::Error("Cannot find file: Localization/Klingon");
    // Comparing the whole list also proves that the info line and the warning sent nothing.
    EXPECT_EQ(client->calls,
              std::vector<std::string>{"error Error Cannot find file: Localization/Klingon"});
    // Gone with its object, the wrapper hears nothing more.
    for (AnalyticsWrapper* wrapper : FindObjectsOfType<AnalyticsWrapper>())
        Destroy(wrapper->gameObject());
    // Gives the destruction a frame to be carried out. The calls are cleared after it, so anything
    // sent on the way out does not count against the last check.
    host.Frame();
    client->calls.clear();
    Log::Error("after the wrapper");
    EXPECT_TRUE(client->calls.empty());
}

// No scene is loaded here: the call works without a wrapper object, and its line carries a prefix
// in the log.
TEST_F(AnalyticsWrapperTest, DebugLogWritesALineOfItsOwnAndSendsNothing) {
    Log::ClearCapture();
    AnalyticsWrapper::DebugLog("session started");
    EXPECT_EQ(Log::Count(LogLevel::Info, "[LocalAnalytics] session started"), 1);
    EXPECT_TRUE(client->calls.empty());
}

// ---------------------------------------------------------------------------------------

class LocalAnalyticsTest : public ::testing::Test {
  protected:
    // Every test gets a fresh folder, so no file of an earlier test can be read or appended to.
    void SetUp() override {
        dir = FreshTempFolder("local_analytics");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }
    // Starts from the built-in settings and lays the "key=value,key=value" text over them, so a
    // test names just what it depends on. Text that is refused fails the test but still returns
    // settings.
    AnalyticsSettings Settings(const std::string& text) const {
        AnalyticsSettings s = AnalyticsSettings::BuiltIn();
        std::string error;
        EXPECT_TRUE(s.Apply(text, error)) << error;
        return s;
    }
    std::string File() const { return (dir / LocalAnalytics::kFileName).string(); }
    // Reads the raw bytes, torn last line included, where ReadEvents would skip it. A missing file
    // gives an empty string.
    std::string Text() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Whether a line ends in the file after its first `from` bytes.
    bool LineEndsAfter(std::uintmax_t from) const {
        // With a missing file, or one no longer than `from`, the first read fails and the answer
        // is false, so this can be polled before the file exists.
        std::ifstream in(File(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        for (char c; in.get(c);)
            if (c == '\n') return true;
        return false;
    }
    fs::path dir;
};

// The 60-second interval keeps the timer out of the way, so what reaches the file here is the work
// of Flush.
TEST_F(LocalAnalyticsTest, EachEventIsOneLineWithItsKindsFieldsWrittenWhenFlushed) {
    LocalAnalytics client(dir.string(), Settings("flush_seconds=60,build=test-build"));
    client.AddDesignEvent("before:init");  // waits for the client to start
    client.Initialize();
    client.AddDesignEvent("shop:item:\"quoted\" ünïcode", 2.5f);
    client.AddProgressionEvent(AnalyticsProgressionStatus::Fail, "Level 3", "jar full");
    client.AddErrorEvent(AnalyticsErrorSeverity::Warning, "line\nbreak");
    client.AddResourceEvent(AnalyticsFlowType::Source, "coins", 10, "reward", "video");
    EXPECT_TRUE(LocalAnalytics::ReadEvents(File()).empty()) << "written in batches";
    client.Flush();
    const auto events = LocalAnalytics::ReadEvents(File());
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["event_id"], "before:init");
    EXPECT_EQ(events[1]["category"], "design");
    EXPECT_EQ(events[1]["event_id"], "shop:item:\"quoted\" ünïcode");
    // 2.5 has an exact binary form, so the float compares equal to the double read back.
    EXPECT_EQ(events[1]["value"], 2.5);
    EXPECT_EQ(events[2]["status"], "Fail");
    EXPECT_EQ(events[2]["progression02"], "jar full");
    EXPECT_EQ(events[3]["message"], "line\nbreak");
    EXPECT_EQ(events[4]["flow"], "Source");
    EXPECT_EQ(events[4]["item_id"], "video");
    for (int i = 0; i < 5; ++i) {
        // Numbering starts at 1 and includes the event added before Initialize, which keeps its
        // place at the front.
        EXPECT_EQ(events[i]["seq"], i + 1);
        EXPECT_EQ(events[i]["build"], "test-build");
        EXPECT_EQ(events[i]["session"], events[0]["session"]);
        EXPECT_EQ(events[i]["time"].get<std::string>().size(), 24u);  // 2026-12-24T07:15:20.123Z
    }
    const std::string text = Text();
    // Five breaks for five events: the one inside the error message must be escaped, or it would
    // split its line in two.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

TEST_F(LocalAnalyticsTest, TheWriterThreadWritesEveryFewSecondsAndAtTheEnd) {
    {
        LocalAnalytics client(dir.string(), Settings("flush_seconds=0.05"));
        client.Initialize();
        client.AddDesignEvent("early");
        // Polling ends as soon as the event shows up; the five seconds are a limit for a slow
        // machine, after which the check below fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (LocalAnalytics::ReadEvents(File()).empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(LocalAnalytics::ReadEvents(File()).size(), 1u);
        // Added just before the client goes out of scope, so whether or not the timer comes round
        // again, the destructor has to see it written.
        client.AddDesignEvent("last");
    }
    const auto events = LocalAnalytics::ReadEvents(File());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["event_id"], "last");
}

TEST_F(LocalAnalyticsTest, OffItWritesNothingAnywhere) {
    {
        LocalAnalytics client(dir.string(), Settings("enabled=false"));
        client.Initialize();
        client.AddDesignEvent("a:b:c");
        client.Flush();
        EXPECT_FALSE(client.initialized());
    }
    // Checked after the client is gone, so its closing write is covered too. Not even an empty
    // file may be left.
    EXPECT_TRUE(fs::is_empty(dir));
}

// The cap is 4 KB, or 4096 bytes. Even at 80 bytes a line, 400 events make 32,000 bytes, nearly
// eight times the cap, so the file has to move aside more than once.
TEST_F(LocalAnalyticsTest, TheFileRotatesAtItsCapSoTheTwoStayNearTwiceIt) {
    LocalAnalytics client(dir.string(), Settings("max_file_kb=4,flush_seconds=60"));
    client.Initialize();
    for (int i = 0; i < 400; ++i) {
        client.AddDesignEvent("level:score:" + std::to_string(i));
        if (i % 25 == 0) client.Flush();
    }
    client.Flush();
    const fs::path rotated = dir / LocalAnalytics::kRotatedName;
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_LE(fs::file_size(File()), 4096u);
    EXPECT_LE(fs::file_size(rotated), 4096u);
    const auto newest = LocalAnalytics::ReadEvents(File());
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.back()["event_id"], "level:score:399");
    const auto older = LocalAnalytics::ReadEvents(rotated.string());
    ASSERT_FALSE(older.empty());
    // The last number in the older file is directly followed by the first in the newer one, so no
    // event is lost or repeated where the files meet.
    EXPECT_EQ(older.back()["seq"].get<int>() + 1, newest.front()["seq"].get<int>());
}

// Five events meet a queue of three with no write in between: "1" and "2" give way, "3" to "5" are
// written, and the dropped count is 2.
TEST_F(LocalAnalyticsTest, TooManyWaitingEventsDropTheOldest) {
    LocalAnalytics client(dir.string(), Settings("max_pending=3,flush_seconds=60"));
    client.Initialize();
    for (const char* id : {"1", "2", "3", "4", "5"}) client.AddDesignEvent(id);
    client.Flush();
    const auto events = LocalAnalytics::ReadEvents(File());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event_id"], "3");
    EXPECT_EQ(client.droppedEvents(), 2u);
}

TEST_F(LocalAnalyticsTest, ATornLastLineIsSkippedWhenReadAndCutBeforeTheNextWrite) {
    fs::create_directories(dir);
    // Leaves what an interrupted write would: one whole line, then the start of another without
    // its line break.
    std::ofstream(File(), std::ios::binary) << "{\"category\":\"design\",\"event_id\":\"kept\"}\n"
                                            << "{\"category\":\"des";
    const auto before = LocalAnalytics::ReadEvents(File());
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]["event_id"], "kept");
    {
        LocalAnalytics client(dir.string(), Settings("flush_seconds=60"));
        client.Initialize();
        client.AddDesignEvent("next");
    }
    const std::string text = Text();
    // The torn piece has to be removed, not closed with a line break, which would leave a broken
    // line in the file for good.
    EXPECT_EQ(text.find("{\"category\":\"des\n"), std::string::npos);
    std::istringstream lines(text);
    int n = 0;
    // Parsing with exceptions turned off gives a discarded value for bad text. That is no object,
    // so a broken line fails here with its text shown.
    for (std::string line; std::getline(lines, line); ++n)
        EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(LocalAnalytics::ReadEvents(File()).back()["event_id"], "next");
}

// Whatever sits at analytics.jsonl, the client starts at once (the file is opened on the
// writer thread, without waiting), writes nothing through it, touches no other file and
// says once what it found.
TEST_F(LocalAnalyticsTest, AHostileFileAtItsNameIsRefusedWithoutWaitingOrFollowing) {
    const fs::path outside = dir / "outside.txt";
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(File().c_str(), 0644), 0); }, "a FIFO"},
        {"a link to a file", [&] { fs::create_symlink(outside, File()); }, "a symbolic link"},
        {"a dangling link", [&] { fs::create_symlink(dir / "nothing", File()); },
         "a symbolic link"},
        {"a loop of links", [&] { fs::create_symlink(File(), File()); }, "a symbolic link"},
        {"a folder", [&] { fs::create_directory(File()); }, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a symbolic link this way removes the link and not its target, and it clears a
        // folder as well, so the name is free for the next case.
        fs::remove_all(File());
        // Written anew for each case. Since it ends without a line break, a client that followed
        // the link and mended the end would change it, and the comparison below would show that.
        std::ofstream(outside, std::ios::binary) << "not a line break in sight";
        c.plant();
        Log::ClearCapture();
        {
            LocalAnalytics client(dir.string(), Settings("flush_seconds=60"));
            client.Initialize();
            client.AddDesignEvent("first");
            client.Flush();
            client.AddDesignEvent("second");  // tells of the failure, once
            client.AddDesignEvent("third");
        }
        // Read once the client is gone, so its closing write is covered as well.
        EXPECT_EQ(ReadBytes(outside), "not a line break in sight");
        std::vector<std::string> warnings;
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) warnings.push_back(line.text);
        // Three events and several chances to write must still give a single warning, which names
        // both the path and the kind of thing found there.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(File()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.said), std::string::npos) << warnings[0];
    }
}

// A full disk under the analytics file: one warning naming the file and the error; what
// was written before stays whole.
TEST_F(LocalAnalyticsTest, AFullDiskIsOneWarningAndTheLinesBeforeItStayWhole) {
    // The limit is 300 bytes: the first line fits, while ten more at 80 bytes or above need at
    // least 800. The warnings come back as one string, to be compared outside the child.
    const std::string said = InAChildWhoseFilesStopAt(300, [&] {
        Log::ClearCapture();
        {
            LocalAnalytics client(dir.string(), Settings("flush_seconds=60"));
            client.Initialize();
            client.AddDesignEvent("fits");
            client.Flush();
            for (int i = 0; i < 10; ++i) client.AddDesignEvent("does not fit " + std::to_string(i));
            client.Flush();
            client.AddDesignEvent("tells of the failure");
            client.Flush();
            client.AddDesignEvent("and not again");
        }
        // Gathered after the inner scope closes, so a second warning from the client's last write
        // would be caught too.
        std::string warnings;
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Warning) warnings += line.text + "\n";
        return warnings;
    });
    // An exact match means one warning and no more. "File too large" is the system's text for a
    // write past the size limit set on a process.
    EXPECT_EQ(said,
              "Analytics cannot write " + File() + " (File too large); its events are dropped\n");
    const auto events = LocalAnalytics::ReadEvents(File());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["event_id"], "fits");
}

// A huge file whose end has no line break: only its tail is read, it is ended with a line
// break (what was there stays, skipped as a broken line), and being past the cap it moves
// aside as the next event is written.
TEST_F(LocalAnalyticsTest, AHugeFileWithoutALineBreakIsMendedFromItsTailAlone) {
    // The cast comes before the shift because 4 << 30 does not fit an int. The result is 4 GiB, or
    // 4,294,967,296 bytes.
    constexpr off_t kHuge = off_t(4) << 30;  // sparse: no disk space is taken
    {
        const int fd = ::open(File().c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // One byte at the last offset gives the file its full size; everything before it is a hole
        // that reads as zeros.
        ASSERT_EQ(::pwrite(fd, "x", 1, kHuge - 1), 1);
        ::close(fd);
    }
    {
        LocalAnalytics client(dir.string(), Settings("flush_seconds=60"));
        client.Initialize();
        client.AddDesignEvent("after");
    }
    const fs::path rotated = dir / LocalAnalytics::kRotatedName;
    // Exactly one byte longer than planted: the line break was added, nothing was cut, and the new
    // event did not land in this file.
    EXPECT_EQ(fs::file_size(rotated), static_cast<std::uintmax_t>(kHuge) + 1);
    const int fd = ::open(rotated.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Reads just the two bytes from offset kHuge - 1, the planted "x" and the break after it,
    // instead of going through 4 GiB.
    char end[2] = {};
    EXPECT_EQ(::pread(fd, end, 2, kHuge - 1), 2);
    ::close(fd);
    EXPECT_EQ(std::string(end, 2), "x\n");
    const auto events = LocalAnalytics::ReadEvents(File());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_id"], "after");
}

// A child writes events as fast as it can and is killed with SIGKILL at a random moment,
// again and again into the same file.
TEST_F(LocalAnalyticsTest, AfterAKillAtAnyMomentEveryCompleteLineIsOneEvent) {
    // The fixed seed gives the same series of waits on each run, though where in a write the kill
    // lands still varies.
    std::mt19937 chance(12345);
    std::uniform_int_distribution<int> wait(1, 25);
    size_t lastCount = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::uintmax_t before = fs::exists(File()) ? fs::file_size(File()) : 0;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves its loop, so it cannot return into the test framework. It ends by
        // the signal alone, without destructors or a closing flush.
        if (child == 0) {
            // Writing every millisecond makes it likely that the kill lands during a write. The
            // large cap keeps the file from rotating, which would move earlier lines away and make
            // the count fall.
            LocalAnalytics client(dir.string(), Settings("flush_seconds=0.001,max_file_kb=64000"));
            client.Initialize();
            for (long i = 0;; ++i) {
                // The padding grows from 0 to 299 characters and starts again, so lines of many
                // lengths get torn.
                client.AddDesignEvent("round:" + std::to_string(round) + ":" + std::to_string(i) +
                                      std::string(static_cast<size_t>(i % 300), 'x'));
                if (i % 64 == 0) std::this_thread::yield();
            }
        }
        // The kill comes at a random moment after the child has written a line of this
        // round, so every round has something of its own to lose.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!LineEndsAfter(before) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(wait(chance)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so the file no longer changes while it is read.
        // The status then proves that it died by a signal and did not exit by itself.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string text = Text();
        const size_t complete = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        // Keeps everything up to and including the last line break. If there is none, npos + 1
        // wraps to 0 and nothing is left to check.
        std::istringstream lines(text.substr(0, text.rfind('\n') + 1));
        for (std::string line; std::getline(lines, line);)
            ASSERT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
        // The reader must return all complete lines and skip at most the torn tail.
        EXPECT_EQ(LocalAnalytics::ReadEvents(File()).size(), complete);
        // The next child may cut the torn tail that the last one left but must keep the whole
        // lines, so the count has to rise each round.
        EXPECT_GT(complete, lastCount) << "earlier rounds' lines stay, and this one wrote";
        lastCount = complete;
    }
    EXPECT_GT(lastCount, 0u);
}

}  // namespace
