// The program's command line and input scripts: what parses, what each bad line says,
// how a script plays into Input, and whole headless runs with their exit codes, trace and
// screenshot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/program.h"
#include "platform/host/program_options.h"
#include "platform/scene/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "scenes/gallery_scene.h"
#include "scenes/play_scene.h"
#include "tests/temp_folder.h"

namespace {

// The ten script lines are deliberately out of order in time, so the indexes below follow the
// sorted order, not the file's. The Escape key is the first command in the text but lands at index
// 6, since six commands have an earlier time than its 2.5 s.
TEST(ProgramScriptTest, GoodLinesParseIntoTimeOrder) {
    const char* text =
        "# a comment line, then a blank one\n"
        "\n"
        "2.5 key Escape\n"
        "0.5 press 540 900   # trailing comment\n"
        "0.6\tmove 700.5 900\n"
        "0.7 release\n"
        "1.0 drop -1.25\n"
        "2.0 tap Canvas/PausePanel/ResumeButton\n"
        "3.0 button dpleft\n"
        "0.5 release";  // same time as the press: after it, as in the file
    std::vector<ScriptCommand> cmds;
    std::string error;
    ASSERT_TRUE(ParseScript(text, cmds, error)) << error;
    // Ten lines less the comment and the blank one leave eight commands; neither may produce an
    // entry of its own.
    ASSERT_EQ(cmds.size(), 8u);
    using K = ScriptCommand::Kind;
    EXPECT_EQ(cmds[0].kind, K::Press);
    // The point is kept as the script gives it, measured from the top left. The parser does not
    // know the screen's height, so the flip to Input's bottom-left origin comes later, when the
    // command is played.
    EXPECT_EQ(cmds[0].point, Vector2(540, 900));
    EXPECT_EQ(cmds[0].line, 4);
    // Press and release share the time 0.5, so the sort has to be stable. If it swapped equal
    // times, the release would come before its own press and the pointer would stay down until
    // 0.7.
    EXPECT_EQ(cmds[1].kind, K::Release);
    EXPECT_EQ(cmds[1].line, 10);
    EXPECT_EQ(cmds[2].point, Vector2(700.5f, 900));
    EXPECT_EQ(cmds[4].kind, K::Drop);
    EXPECT_FLOAT_EQ(cmds[4].worldX, -1.25f);
    EXPECT_EQ(cmds[5].path, "Canvas/PausePanel/ResumeButton");
    EXPECT_EQ(cmds[6].kind, K::Key);
    EXPECT_EQ(cmds[6].key, KeyCode::Escape);
    EXPECT_DOUBLE_EQ(cmds[6].time, 2.5);
    EXPECT_EQ(cmds[7].kind, K::Button);
    EXPECT_EQ(cmds[7].button, PadButton::DpadLeft);
}

// `type` hands the rest of its line over as typed text, as a keyboard or an input method
// would: UTF-8 as written, with escapes for what a script line cannot hold.
TEST(ProgramScriptTest, TypeTakesTheRestOfItsLineAsText) {
    // The second case shows three rules at once: spaces before the text and before a trailing
    // comment are dropped, while double spaces inside it stay. Since leading spaces are dropped, a
    // text that starts with one has to write it as \s, and a literal # needs a backslash or it
    // would begin a comment.
    const struct {
        const char* line;
        std::string text;
    } cases[] = {
        {"1.0 type Ana L\u00EDa \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
         "Ana L\u00EDa \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
        {"1.0 type  two  spaces inside   # and a comment", "two  spaces inside"},
        {"1.0 type \\s\\slead", "  lead"},
        {"1.0 type line\\none\\ttab", "line\none\ttab"},
        {"1.0 type \\# not a comment \\\\", "# not a comment \\"},
    };
    for (const auto& c : cases) {
        std::vector<ScriptCommand> cmds;
        std::string error;
        ASSERT_TRUE(ParseScript(c.line, cmds, error)) << c.line << ": " << error;
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Type);
        EXPECT_EQ(cmds[0].text, c.text) << c.line;
    }
    // Played, it is the frame's typed text and one text event, in order after a key.
    std::vector<ScriptCommand> cmds;
    std::string error;
    // Both commands are due at time 0, so a single BeforeFrame plays both. That makes this a check
    // on the order within one frame, not on order across frames.
    ASSERT_TRUE(ParseScript("0 key Backspace\n0 type h\xC3\xA9\n", cmds, error)) << error;
    HeadlessHost host;
    ScriptPlayer player(std::move(cmds));
    // Input is shared by the whole process. The count of exactly two text events below holds only
    // if the frame starts with none left over.
    Input::BeginFrame();
    player.BeforeFrame(Time::unscaledTime);
    // The typed string holds only the text. The Backspace shows up just as a key in the event
    // list, which is why a field that needs the right order of edits has to read textEvents and
    // not inputString.
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9");
    ASSERT_EQ(Input::textEvents().size(), 2u);
    EXPECT_EQ(Input::textEvents()[0].key, KeyCode::Backspace);
    EXPECT_EQ(Input::textEvents()[1].key, KeyCode::None);
    EXPECT_EQ(Input::textEvents()[1].text, "h\xC3\xA9");
    EXPECT_TRUE(player.Finished());
    // Clears the shared input state, so the key and the text played here are not seen by a later
    // test in the same process.
    Input::Reset();
}

TEST(ProgramScriptTest, AByteOrderMarkAtTheStartIsSkippedAndAnywhereElseIsRefused) {
    std::vector<ScriptCommand> cmds;
    std::string error;
    // The literal is split after the mark because a C++ hex escape takes every hex digit that
    // follows it: written in one piece, \xBF0 would be read as one escape that swallows the 0 of
    // 0.5.
    ASSERT_TRUE(
        ParseScript("\xEF\xBB\xBF"
                    "0.5 press 1 2\n0.6 release\n",
                    cmds, error))
        << error;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_DOUBLE_EQ(cmds[0].time, 0.5);
    EXPECT_EQ(cmds[0].line, 1);
    EXPECT_FALSE(
        ParseScript("0.5 press 1 2\n\xEF\xBB\xBF"
                    "0.6 release\n",
                    cmds, error));
    // rfind with position 0 can match only at the start of the string, so this asks whether the
    // message begins with the line number. The other tests of messages here use it the same way.
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
}

TEST(ProgramScriptTest, EachKindOfBadLineNamesItsLine) {
    struct Case {
        const char* line;
        const char* says;
    };
    // Each entry pairs one faulty line with a fragment its message must contain. The table covers
    // the time, the command word, the number of arguments and then their values, so a new script
    // command needs a row here for a wrong count and, if it takes a value, one for a bad value.
    const Case cases[] = {
        {"soon press 1 2", "is not a time"},
        {"-1 press 1 2", "is not a time"},
        {"1.0", "command is missing"},
        {"1.0 jump", "unknown command 'jump'"},
        {"1.0 press 10", "press takes X Y"},
        {"1.0 press 10 20 30", "press takes X Y"},
        {"1.0 move ten 20", "wants numbers"},
        {"1.0 release now", "release takes nothing"},
        {"1.0 drop", "drop takes a world X"},
        {"1.0 drop left", "wants a number for the world X"},
        {"1.0 tap", "tap takes a path"},
        {"1.0 tap Canvas//Button", "is not a path"},
        {"1.0 key", "key takes a key name"},
        {"1.0 key Hyper", "unknown key 'Hyper'"},
        {"1.0 button", "button takes a game controller button"},
        {"1.0 button A", "unknown controller button 'A'"},  // SDL's names are lower case
        {"1.0 type", "type takes the text to type"},
        {"1.0 type   # only a comment", "type takes the text to type"},
        {"1.0 type a\\qb", "type takes UTF-8 text"},    // an unknown escape
        {"1.0 type caf\xC3", "type takes UTF-8 text"},  // cut short
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> cmds;
        std::string error;
        // The bad line is always the third: a good command and a comment come before it and a good
        // command after. The comment has to be counted for the number to be right, and one bad
        // line makes the whole script fail even though the rest parses.
        const std::string text =
            std::string("0.1 press 1 1\n# fine so far\n") + c.line + "\n2 release\n";
        EXPECT_FALSE(ParseScript(text, cmds, error)) << c.line;
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << c.line << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }
}

TEST(ProgramScriptTest, OptionsParseAndRejectBadValues) {
    // Laid out like main's argv, with the program's name first, so parsing of options starts at
    // the second entry. Switches such as --headless stand between options that take a value, which
    // would show a switch wrongly taking the next word as its own.
    const char* good[] = {"sugarfall",   "--headless", "--scene",     "Gallery",   "--seed",
                          "42",          "--frames",   "10",          "--size",    "540x960",
                          "--notch",     "80,40",      "--dump-tree", "--seconds", "1.5",
                          "--resources", "art",        "--verbose"};
    ProgramOptions o;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions(std::size(good), good, o, error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Gallery");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.width, 540);
    EXPECT_EQ(o.height, 960);
    EXPECT_EQ(o.notchTop, 80);
    EXPECT_EQ(o.notchBottom, 40);
    EXPECT_TRUE(o.dumpTree);
    EXPECT_DOUBLE_EQ(o.seconds, 1.5);
    EXPECT_EQ(o.resources, "art");
    EXPECT_TRUE(o.verbose);

    // The rows cover a size or notch with only one of its two numbers, a zero width, a negative
    // count, text in place of a number, an option nobody knows, and options whose value is missing
    // because the arguments end there.
    const std::vector<std::vector<const char*>> bad = {
        {"sugarfall", "--size", "540"},  {"sugarfall", "--size", "0x10"},
        {"sugarfall", "--frames", "-3"}, {"sugarfall", "--seed", "x"},
        {"sugarfall", "--notch", "10"},  {"sugarfall", "--scene"},
        {"sugarfall", "--fullscreen"},   {"sugarfall", "--resources"},
    };
    for (const auto& args : bad) {
        // Fresh options for each row, so values parsed from an earlier one cannot affect the
        // result.
        ProgramOptions b;
        EXPECT_FALSE(ParseProgramOptions(static_cast<int>(args.size()), args.data(), b, error))
            << args[1];
        EXPECT_FALSE(error.empty());
    }
}

// A press lands where a person reads it on a screenshot (origin top left); taps press at
// the control's centre and release before the next frame; drops press at the emitter.
TEST(ProgramScriptTest, PlayerFeedsInputAtTheRightPlaces) {
    HeadlessHost host;  // 1080 × 1920
    GameObject* camObj = GameObject::Create("Camera");
    // With an orthographic size of 5 and the camera at the origin, the view reaches from y = -5 to
    // y = 5. The expected heights at the end of this test rest on that.
    camObj->AddComponent<Camera>()->orthographicSize = 5;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create("Panel", canvas);
    panel->AddComponent<RectTransform>()->sizeDelta = {400, 400};
    GameObject* button = GameObject::Create("Ok", panel);
    auto* rt = button->AddComponent<RectTransform>();
    // The panel sits in the middle of the 1080 by 1920 canvas, at (540, 960), and the button is
    // offset from the panel's centre. The tap must therefore add up both parents: (540 + 100, 960
    // - 300) = (640, 660).
    rt->anchoredPosition = {100, -300};
    rt->sizeDelta = {50, 50};
    GameObject* emitter = GameObject::Create("Emitter");
    emitter->transform.localPosition = {0, 3.5f, 0};

    std::vector<ScriptCommand> cmds;
    std::string error;
    ASSERT_TRUE(ParseScript("0 press 100 200\n0.5 release\n1 tap Canvas/Panel/Ok\n2 drop -1\n",
                            cmds, error));
    ScriptPlayer player(std::move(cmds));
    // Plays one frame and returns the pointer as the game would see it in that frame. The input is
    // read after the player has fed it and before host.Frame() moves on, because a press or
    // release is reported only for the frame it happens in.
    auto frame = [&] {
        player.BeforeFrame(Time::unscaledTime);
        const bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
        const Vector2 at = Input::mousePosition();
        host.Frame();
        return std::tuple{down, up, at};
    };
    auto [down, up, at] = frame();
    EXPECT_TRUE(down);
    // The script counts y down from the top and Input counts it up from the bottom, so 200 becomes
    // 1920 - 200 = 1720.
    EXPECT_EQ(at, Vector2(100, 1920 - 200));
    // The host steps at 60 frames a second and the call above was frame 0. These 29 calls are
    // frames 1 to 29, so the next one is frame 30, at 0.5 s. The later loops count the same way:
    // frame 60 is 1 s and frame 120 is 2 s.
    for (int i = 1; i < 30; ++i) frame();
    std::tie(down, up, at) = frame();  // frame 30: 0.5 s
    EXPECT_TRUE(up);
    for (int i = 31; i < 60; ++i) frame();
    std::tie(down, up, at) = frame();  // 1 s: the tap's press
    EXPECT_TRUE(down);
    EXPECT_NEAR(at.x, 540 + 100, 1e-3f);
    EXPECT_NEAR(at.y, 960 - 300, 1e-3f);
    std::tie(down, up, at) = frame();
    EXPECT_TRUE(up) << "the tap releases on the next frame";
    // Starts at 62 because frame 60 pressed and frame 61 released the tap. Adding a call to
    // frame() above without moving this start would make the drop's check look at the wrong frame.
    for (int i = 62; i < 120; ++i) frame();
    std::tie(down, up, at) = frame();  // 2 s: the drop
    EXPECT_TRUE(down);
    // The drop was given in world units but reaches the game as a screen position. Turning that
    // back into world space checks the whole way round: x is the script's -1 and y the emitter's
    // 3.5.
    const Vector3 world = Camera::main()->ScreenToWorldPoint(Vector3(at));
    EXPECT_NEAR(world.x, -1, 1e-4f);
    EXPECT_NEAR(world.y, 3.5f, 1e-4f);
    std::tie(down, up, at) = frame();
    EXPECT_TRUE(up);
    EXPECT_TRUE(player.Finished());

    // Without an emitter the drop presses one unit below the top of the view.
    Destroy(emitter);
    host.Frame();
    // The top of the view is at y = 5, so one unit below it is 4. The x passed in plays no part in
    // the height.
    EXPECT_EQ(ScriptPlayer::DropPoint(2).y, 4);
}

// Runs the whole program inside the test process, each test with a temp folder of its own that
// holds its scripts, data folder and outputs. Tests of the game's real scenes must also call
// RegisterPlayScenes, since only the gallery is registered here.
class ProgramRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = FreshTempFolder("sugarfall_program_test");
        ASSERT_FALSE(dir_.empty());
        RegisterGalleryScene();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The list is taken by value so the program's name can be put in front, and so the strings
    // live until RunProgram returns. The pointers are collected after the insert, which may move
    // the strings and would leave earlier pointers dangling.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "sugarfall");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // Called without ProgramEnd::EndProcess, the run returns its exit code here, so a test can
        // go on to read the files it left.
        return RunProgram(static_cast<int>(argv.size()), argv.data());
    }
    // Only builds the path; nothing is created. Tests rely on this to name files that must not
    // exist, such as a missing script.
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(ProgramRunTest, BadScriptOrOptionStopsBeforeTheFirstFrameWithCodeTwo) {
    std::ofstream(File("bad.txt")) << "0.5 press 1 2\n0.7 fly away\n";
    testing::internal::CaptureStderr();
    const int code = Run({"--headless", "--scene", "Gallery", "--data-dir", File("data"),
                          "--script", File("bad.txt"), "--trace", File("trace.jsonl")});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("line 2: unknown command 'fly'"), std::string::npos) << err;
    // The trace was asked for on the same command line, so its absence shows that the script is
    // checked before any output is opened.
    EXPECT_FALSE(std::filesystem::exists(File("trace.jsonl"))) << "nothing ran";

    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--scene", "NoSuchScene"}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NoSuchScene"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--scene", "Gallery", "--resources", File("nowhere")}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(File("nowhere")), std::string::npos);

    // A folder, or a FIFO that would never end, is not a script.
    std::filesystem::create_directory(File("folder"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. The program has to notice what kind of file it is before it reads, or this test
    // would hang instead of failing.
    ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0644), 0);
    for (const char* script : {"folder", "fifo", "missing.txt"}) {
        SCOPED_TRACE(script);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run({"--headless", "--scene", "Gallery", "--data-dir", File("data"), "--script",
                       File(script)}),
                  2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the script " + File(script) + " cannot be read"), std::string::npos)
            << said;
    }
}

TEST_F(ProgramRunTest, TheConsoleShowsInfoLinesOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        std::vector<std::string> args = {
            "--headless", "--scene",    "Gallery",      "--frames",      "2",
            "--data-dir", File("data"), "--screenshot", File("shot.png")};
        if (verbose) args.push_back("--verbose");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(args), 0);
        const std::string console = testing::internal::GetCapturedStderr();
        // Compares in both directions: the verbose run must show the line and the quiet run must
        // not. The screenshot is asked for only because it is sure to log an info line.
        EXPECT_EQ(console.find("[info] Screenshot written to") != std::string::npos, verbose)
            << console;
    }
    std::ifstream log(File("data/log.txt"));
    std::stringstream all;
    all << log.rdbuf();
    EXPECT_NE(all.str().find("[info] Screenshot written to"), std::string::npos)
        << "the file has them";
}

TEST_F(ProgramRunTest, HeadlessWithoutADataFolderNeverTouchesThePlayersSaves) {
    // The player's own folders, as the platform would find them.
    const std::filesystem::path home = dir_ / "home";
    std::filesystem::create_directories(home);
    // The values are copied into strings because a later setenv may invalidate the pointer getenv
    // returned.
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const char* oldData = getenv("XDG_DATA_HOME");
    const std::string oldDataValue = oldData ? oldData : "";
    setenv("HOME", home.c_str(), 1);
    // Both variables are redirected because a data folder is looked up in XDG_DATA_HOME first and
    // under HOME's .local/share when that is not set. The two checks after the run look in one
    // place each.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    testing::internal::CaptureStderr();
    const int code = Run({"--headless", "--scene", "Gallery", "--frames", "2"});
    const std::string said = testing::internal::GetCapturedStderr();
    // The environment is put back before the first check. An ASSERT that fails leaves the test at
    // once, and later tests would then run with a home folder that has been deleted.
    setenv("HOME", oldHome.c_str(), 1);
    if (oldData)
        setenv("XDG_DATA_HOME", oldDataValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(code, 0);
    EXPECT_FALSE(std::filesystem::exists(home / "data")) << "nothing in the player's saves";
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Sugarfall"));
    const std::string says = "headless without --data-dir: preferences and log go to ";
    const size_t at = said.find(says);
    ASSERT_NE(at, std::string::npos) << said;
    // Cuts out the folder's path, from the end of the announcement to the next comma. The
    // announcement is 55 characters long, so if it starts at 7 and the comma is at 80, the path
    // starts at 62 and has 80 - 7 - 55 = 18 characters.
    const std::string used = said.substr(at + says.size(), said.find(',', at) - at - says.size());
    EXPECT_FALSE(used.empty());
    EXPECT_FALSE(std::filesystem::exists(used)) << used << " is removed at exit";
}

TEST_F(ProgramRunTest, AnUnusableDataFolderIsOneLineAndTheRunGoesOn) {
    // A regular file stands where a parent folder is needed, so making the folder fails with "Not
    // a directory" whoever runs the test. Taking away write permission would not stop root.
    std::ofstream(File("a-file")) << "in the way";
    testing::internal::CaptureStderr();
    const int code = Run({"--headless", "--scene", "Gallery", "--frames", "2", "--data-dir",
                          File("a-file") + "/data"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    // The run's whole error output must be one line. The failure may not be repeated by the log or
    // the preferences, which both live in that folder.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(
        said.find("The data folder " + File("a-file") + "/data cannot be made (Not a directory)"),
        std::string::npos)
        << said;
}

// An asked-for output on a full disk: one warning naming the file and the error, the run
// goes on to its end, and the exit code is 1.
TEST_F(ProgramRunTest, AnAskedForOutputThatCannotBeWrittenWarnsOnceAndEndsWithCodeOne) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    struct Case {
        const char* option;
        const char* warning;
    };
    // /dev/full opens normally and fails on writing with "No space left on device", so these runs
    // get past opening the output and meet the error only when data goes out. A check made at
    // opening alone would miss it.
    const Case cases[] = {
        {"--trace", "The trace file /dev/full could not be written (No space left on device)"},
        {"--screenshot", "Screenshot /dev/full could not be written: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        testing::internal::CaptureStderr();
        const int code = Run({"--headless", "--scene", "Gallery", "--frames", "3", "--size",
                              "270x480", "--data-dir", File("data"), c.option, "/dev/full"});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        size_t times = 0;
        // Counts how often the warning appears, moving on one character after each hit. A trace is
        // written to many times during a run, so a warning for each failed write would push the
        // count above 1.
        for (size_t at = said.find(c.warning); at != std::string::npos;
             at = said.find(c.warning, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << said;
    }
    // Written, the same run ends with 0.
    EXPECT_EQ(Run({"--headless", "--scene", "Gallery", "--frames", "3", "--size", "270x480",
                   "--data-dir", File("data"), "--trace", File("trace.jsonl")}),
              0);
}

// The README's first example: a look at the game without a seed or ad settings shows no
// error on the console (the house network's dice are for the runs that ask for them).
TEST_F(ProgramRunTest, AHeadlessLookAtTheGameShowsNothingAtErrorLevel) {
    RegisterPlayScenes();
    testing::internal::CaptureStderr();
    // No --scene is given, so the run starts where the program starts by itself. At 60 frames a
    // second, 120 frames are the first two seconds of play.
    const int code = Run({"--headless", "--frames", "120", "--data-dir", File("data")});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said.find("[error]"), std::string::npos) << said;
}

// --seed N plays the same game whatever the data folder holds: a fresh folder draws the
// player's name and picture, a used one does not, and neither shifts the candies.
TEST_F(ProgramRunTest, ASeedReplaysTheSameGameOnAFreshAndAUsedFolder) {
    RegisterPlayScenes();
    std::ofstream(File("drops.txt")) << "1.0 drop -1\n2.0 drop 1\n3.0 drop 0\n4.0 drop -0.5\n";
    // Plays one run and returns only the trace's stock and drop lines, which say which candies
    // came and where they went. Other events may rightly differ between a fresh folder and a used
    // one. The exit code is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto play = [&](const std::string& data, const std::string& trace, const char* seed = "3") {
        EXPECT_EQ(
            Run({"--headless", "--scene", "FreeMode", "--seed", seed, "--frames", "330",
                 "--data-dir", File(data), "--script", File("drops.txt"), "--trace", File(trace)}),
            0);
        std::ifstream in(File(trace));
        std::string game;
        for (std::string line; std::getline(in, line);)
            if (line.find("\"event\":\"stock\"") != std::string::npos ||
                line.find("\"event\":\"drop\"") != std::string::npos)
                game += line + "\n";
        return game;
    };
    const std::string fresh = play("data", "fresh.jsonl");
    // Uses the same data folder as the run before, and that is the point of the test: the order of
    // these two calls must stay, since the first one fills the folder for the second.
    const std::string used = play("data", "used.jsonl");
    ASSERT_TRUE(std::filesystem::exists(File("data/prefs.json")));
    // Guards the comparison that follows, as two runs that traced nothing would also be equal.
    EXPECT_NE(fresh.find("\"event\":\"drop\""), std::string::npos) << fresh;
    EXPECT_EQ(used, fresh);
    // The seed does decide: another one plays another game.
    const std::string seedFour = play("other", "other.jsonl", "4");
    EXPECT_NE(seedFour, fresh);
}

// A script fills a text field as a player would: typed text, then a Backspace that takes
// the last whole character (a family of three joined into one emoji), followed in the trace.
TEST_F(ProgramRunTest, AScriptTypesIntoATextFieldAndTheTraceFollowsEachEdit) {
    // The tap gives the field the focus, without which the typed text would go nowhere. The last
    // line writes its leading space as \s because plain spaces before the text are dropped.
    std::ofstream(File("type.txt"))
        << "0.1 tap Canvas/SafeArea/Panel/NameField\n"
           "0.2 type \U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1F9\U0001F1ED"
           "\U0001F1E7\U0001F1F7\U0001F468\u200D\U0001F469\u200D\U0001F467\n"
           "0.3 key Backspace\n"
           "0.4 type \\sAna\n";
    const int code = Run({"--headless", "--scene", "Gallery", "--frames", "40", "--size", "270x480",
                          "--data-dir", File("data"), "--script", File("type.txt"), "--trace",
                          File("trace.jsonl")});
    EXPECT_EQ(code, 0);
    std::ifstream trace(File("trace.jsonl"));
    std::vector<std::string> edits;
    for (std::string line; std::getline(trace, line);)
        if (line.find("\"event\":\"textField\"") != std::string::npos) edits.push_back(line);
    // One traced event for each edit: the typed text as a whole, the Backspace and the second
    // text. The tap that focuses the field changes no text and adds none.
    ASSERT_EQ(edits.size(), 3u);
    const std::string flags =
        "\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7\U0001F1F9\U0001F1ED\U0001F1E7\U0001F1F7";
    // Four flags of two code points each and one family of five code points, joiners included,
    // count as five characters: the field counts what a reader sees, not code points or bytes.
    EXPECT_NE(edits[0].find("\"characters\":5"), std::string::npos) << edits[0];
    EXPECT_NE(edits[0].find("\"name\":\"NameField\""), std::string::npos) << edits[0];
    EXPECT_NE(edits[1].find("\"text\":\"" + flags + "\""), std::string::npos) << edits[1];
    EXPECT_NE(edits[1].find("\"characters\":4"), std::string::npos) << edits[1];
    EXPECT_NE(edits[2].find("\"text\":\"" + flags + " Ana\""), std::string::npos) << edits[2];
    // The caret counts in the same whole characters: four flags plus the space and three letters
    // make 8. In code points it would be 12.
    EXPECT_NE(edits[2].find("\"caret\":8"), std::string::npos) << edits[2];
}

TEST_F(ProgramRunTest, HeadlessRunTracesScenesAndLogsAndLeavesItsFiles) {
    std::ofstream(File("tap.txt")) << "0.1 tap Canvas/SafeArea/Panel/PlayButton\n";
    // The tree goes to standard output while log lines and warnings go to standard error, so this
    // captures the dump alone.
    testing::internal::CaptureStdout();
    const int code = Run({"--headless", "--scene", "Gallery", "--frames", "20", "--size", "270x480",
                          "--data-dir", File("data"), "--script", File("tap.txt"), "--trace",
                          File("trace.jsonl"), "--screenshot", File("shot.png"), "--dump-tree"});
    const std::string tree = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(tree.find("PlayButton"), std::string::npos);
    EXPECT_NE(tree.find("\"Type your name…\""), std::string::npos) << "label texts are in the tree";
    EXPECT_TRUE(std::filesystem::exists(File("data/log.txt")));
    // A PNG's signature and header chunks take well under a hundred bytes, so this size means
    // there is picture data in the file.
    EXPECT_GT(std::filesystem::file_size(File("shot.png")), 1000u);

    std::ifstream trace(File("trace.jsonl"));
    std::stringstream all;
    all << trace.rdbuf();
    const std::string lines = all.str();
    EXPECT_NE(lines.find("\"event\":\"scene\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"name\":\"Gallery\""), std::string::npos);
    // The screenshot's line is logged as the run finishes, so finding it in the trace also shows
    // that the trace is still open at that point and is closed only afterwards.
    EXPECT_NE(lines.find("\"event\":\"log\""), std::string::npos)
        << "the screenshot's log line is traced";
}

}  // namespace
