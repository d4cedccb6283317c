// A window that rests: when a frame would draw the same picture as the one on screen, the
// window neither draws nor presents, and it waits for input or for what the engine has
// due. Here: how long the engine may wait, when two frames' lists look alike, and the real
// window (SDL's dummy video driver) resting, waking and redrawing, followed through the
// trace.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// Stands for "nothing is due at all". Infinity compares equal to itself, so a test may check for
// it with EXPECT_EQ.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Empty on purpose: the cases need some component on which to start coroutines and Invoke calls.
class Timer : public Component {};

// Waits on the game's clock, so Time::timeScale stretches the wait and a scale of 0 holds it for
// good.
Routine WaitGame(double seconds) {
    co_await WaitForSeconds(seconds);
}
// Waits on the real clock, which Time::timeScale does not touch.
Routine WaitReal(double seconds) {
    co_await WaitForSecondsRealtime(seconds);
}
// Never finishes: it asks for the next frame again each time it resumes, so the engine has
// something due at once for as long as it lives.
Routine EveryFrame() {
    for (;;) co_await NextFrame();
}

// --- how long the engine may go without a frame -------------------------------------------

struct DueCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, as GoogleTest demands.
    const char* id;
    // Called once, after the scene was seen to have nothing due. It gets the Timer on "Owner" and
    // the object "Target", and whatever it starts is the one source of due work.
    std::function<void(Timer&, GameObject&)> start;
    double expected;  // seconds of real time (kNever: nothing due)
};

// GoogleTest finds this overload by the argument's type and prints the id in its messages, where
// it would otherwise dump the struct's bytes.
void PrintTo(const DueCase& c, std::ostream* os) {
    *os << c.id;
}

// Each row starts some work and says how many real seconds the engine may then wait. 0 means that
// the next frame is needed right away, so the window may not rest.
const DueCase kDueCases[] = {
    {"Nothing", [](Timer&, GameObject&) {}, kNever},
    {"GameSecondsWait", [](Timer& t, GameObject&) { t.StartCoroutine(WaitGame(2)); }, 2},
    {"GameWaitAtHalfSpeed",
     [](Timer& t, GameObject&) {
         // Two game seconds at half speed pass in 2 / 0.5 = 4 real seconds.
         Time::timeScale = 0.5f;
         t.StartCoroutine(WaitGame(2));
     },
     4},
    {"GameWaitWhilePaused",
     [](Timer& t, GameObject&) {
         // With the game's clock stopped the two seconds never pass, so the wait must not wake the
         // window: the answer is kNever, not a division by zero gone wrong.
         Time::timeScale = 0;
         t.StartCoroutine(WaitGame(2));
     },
     kNever},
    {"RealWaitWhilePaused",
     [](Timer& t, GameObject&) {
         // The same pause leaves a real-time wait alone: it is due after its full 3 seconds.
         Time::timeScale = 0;
         t.StartCoroutine(WaitReal(3));
     },
     3},
    {"TheSoonestOfSeveral",
     [](Timer& t, GameObject& target) {
         // Three kinds of work are pending at 2, 1.5 and 0.5 seconds. The smallest wins, here the
         // delayed Destroy, so coroutines, Invoke calls and destructions all have to be looked at.
         t.StartCoroutine(WaitGame(2));
         t.Invoke([] {}, 1.5f);
         Destroy(&target, 0.5f);
     },
     0.5},
    {"RoutineWaitingAFrame", [](Timer& t, GameObject&) { t.StartCoroutine(EveryFrame()); }, 0},
    {"TweenRunning",
     [](Timer&, GameObject& target) {
         // A running tween may change the picture in any frame, so the engine can't wait at all.
         Tween::MoveLocal(&target, {1, 0, 0}, 2);
     },
     0},
    {"TweenWaitingOutItsDelay",
     [](Timer&, GameObject& target) {
         // A tween still in its delay counts like a running one: the expected answer is 0, not the
         // 1 second of the delay.
         Tween::MoveLocal(&target, {1, 0, 0}, 2).SetDelay(1);
     },
     0},
};

class EngineDueTest : public ::testing::TestWithParam<DueCase> {};

// The wait is read straight after the case's start function, with no frame in between, so no game
// time has been used up and the table's full lengths hold to within 1e-6.
TEST_P(EngineDueTest, SecondsUntilTheNextThingDue) {
    HeadlessHost host;
    SceneManager::RegisterScene("WindowRestTest/Due", [](Scene&) {
        GameObject::Create("Owner")->AddComponent<Timer>();
        GameObject::Create("Target");
    });
    host.LoadScene("WindowRestTest/Due");
    host.Frame();
    // The baseline: if the scene itself had something due, the case's answer could come from that
    // and not from the work it starts.
    EXPECT_EQ(Engine::Get().SecondsUntilDue(), kNever) << "a still scene has nothing due";
    const Scene& scene = SceneManager::GetActiveScene();
    GetParam().start(*scene.FindRoot("Owner")->GetComponent<Timer>(), *scene.FindRoot("Target"));
    const double due = Engine::Get().SecondsUntilDue();
    // Infinity minus infinity is not a number, so a check on the difference can't serve the kNever
    // cases and they are tested on their own.
    if (std::isinf(GetParam().expected))
        EXPECT_TRUE(std::isinf(due)) << due;
    else
        EXPECT_NEAR(due, GetParam().expected, 1e-6);
    // The scale is static and two kinds of case change it, to 0.5 or to 0. It is put back so that
    // a later test in the same process does not start slowed or paused.
    Time::timeScale = 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineDueTest, ::testing::ValuesIn(kDueCases),
                         [](const auto& info) { return std::string(info.param.id); });

// The time left must shrink as frames pass. Of a 1 second wait, 0.5 is left after half a second;
// after 0.6 more, 1.1 seconds have gone by, the coroutine has ended and nothing is due.
TEST(EngineDueTest, AWaitCountsFromTheClockAsItStandsNow) {
    HeadlessHost host;
    SceneManager::RegisterScene("WindowRestTest/Due", [](Scene&) {
        GameObject::Create("Owner")->AddComponent<Timer>();
        GameObject::Create("Target");
    });
    host.LoadScene("WindowRestTest/Due");
    SceneManager::GetActiveScene().FindRoot("Owner")->GetComponent<Timer>()->StartCoroutine(
        WaitGame(1));
    host.Seconds(0.5);
    // The tolerance is wider than in the table's test because the clock has moved on in whole
    // frames by now.
    EXPECT_NEAR(Engine::Get().SecondsUntilDue(), 0.5, 1e-3);
    host.Seconds(0.6);
    EXPECT_TRUE(std::isinf(Engine::Get().SecondsUntilDue())) << "the wait is over";
}

// --- when two frames' lists look alike ------------------------------------------------------

DrawList SampleList(const std::shared_ptr<Sprite>& sprite) {
    // Gives equal lists on each call with the same sprite, so a case that changes one of them is
    // the sole cause of a difference.
    DrawList list;
    DrawItem picture;
    picture.kind = DrawItem::Kind::Picture;
    picture.dest = {10, 20, 30, 40};
    picture.sprite = sprite;
    // The version is copied as a number. Pixels changed in place leave the sprite pointer as it
    // was, so the number is what tells the old picture from the new one.
    picture.spriteVersion = sprite->version;
    DrawItem solid;
    solid.kind = DrawItem::Kind::Solid;
    solid.dest = {0, 0, 100, 5};
    solid.color = Color(0.2f, 0.3f, 0.4f, 1);
    DrawItem text;
    text.kind = DrawItem::Kind::Text;
    text.dest = {5, 5, 90, 20};
    text.text = "1280";
    text.pixelSize = 24;
    // The cases reach the items by index: 0 is the picture, 1 the solid, 2 the text. Keep this
    // order, or change kLookCases with it.
    list.items = {picture, solid, text};
    return list;
}

struct LookCase {
    const char* id;
    // Applied to one of two equal lists before they are compared.
    std::function<void(DrawList&)> change;
    bool same;
};

void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.id;
}

// Each row changes one thing. Beyond the untouched list, the item's source is the one difference
// that may pass, since it does not show on screen; a row for a field that does show belongs here
// with false.
const LookCase kLookCases[] = {
    {"Unchanged", [](DrawList&) {}, true},
    {"AnotherSourceOnly", [](DrawList& l) { l.items[0].source = &l; }, true},
    {"MovedAPixel", [](DrawList& l) { l.items[0].dest.x += 1; }, false},
    {"Turned", [](DrawList& l) { l.items[0].rotation = 0.5f; }, false},
    {"Faded", [](DrawList& l) { l.items[1].color.a = 0.9f; }, false},
    {"PictureChangedInPlace", [](DrawList& l) { l.items[0].spriteVersion += 1; }, false},
    {"AnotherPicture", [](DrawList& l) { l.items[0].sprite = std::make_shared<Sprite>(); }, false},
    {"Flipped", [](DrawList& l) { l.items[0].flipX = true; }, false},
    {"Filled", [](DrawList& l) { l.items[0].fill = 0.5f; }, false},
    {"TextChanged", [](DrawList& l) { l.items[2].text = "1290"; }, false},
    {"CaretMoved", [](DrawList& l) { l.items[2].caretByte = 1; }, false},
    {"ItemGone", [](DrawList& l) { l.items.pop_back(); }, false},
    {"ItemsSwapped", [](DrawList& l) { std::swap(l.items[0], l.items[1]); }, false},
    {"Background", [](DrawList& l) { l.background = Color(0, 0, 0, 1); }, false},
};

class DrawListLookTest : public ::testing::TestWithParam<LookCase> {};

// Both lists share one sprite, so their pointers match unless the case puts another one in.
TEST_P(DrawListLookTest, ListsLookAlikeOnlyWhenTheyDrawTheSamePicture) {
    auto sprite = std::make_shared<Sprite>();
    const DrawList before = SampleList(sprite);
    DrawList after = SampleList(sprite);
    GetParam().change(after);
    // Asked both ways round, because the answer must not depend on which list asks. In "ItemGone"
    // one list has two items and the other three, and neither may overlook the extra one.
    EXPECT_EQ(after.LooksLike(before), GetParam().same);
    EXPECT_EQ(before.LooksLike(after), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawListLookTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& info) { return std::string(info.param.id); });

// --- the window ----------------------------------------------------------------------------

// A camera over one small square picture made in code.
GameObject* BuildSquare() {
    GameObject::Create("Camera")->AddComponent<Camera>();
    auto pixels = std::make_shared<PixelImage>();
    pixels->width = pixels->height = 8;
    // 64 values are 8 × 8 pixels, all alike; the count must follow the width and height above.
    pixels->rgba.assign(64, 0xCC3366FF);
    GameObject* square = GameObject::Create("Square");
    square->AddComponent<SpriteRenderer>()->sprite = Sprite::FromPixels("square", pixels, {1, 1});
    square->AddComponent<Timer>();
    return square;
}

// Changes the picture exactly once, 0.3 seconds after its start. Before and after that the scene
// is still, so a window showing it can rest twice.
class Mover : public Component {
  public:
    void Start() override { StartCoroutine(MoveLater()); }
    Routine MoveLater() {
        co_await WaitForSeconds(0.3);
        transform().localPosition = {1, 0, 0};
    }
};

// Moves the square a whole unit every frame. (A tween's step follows the frame's time, and
// a frame that comes right after another on a loaded machine may move it less than a
// pixel: a picture that did not change, which rightly rests.)
class Spinner : public Component {
  public:
    // Flips between x = 1 and x = 0, so no frame has the square where the frame before had it.
    void Update() override {
        right_ = !right_;
        transform().localPosition = {right_ ? 1.0f : 0.0f, 0, 0};
    }

  private:
    bool right_ = false;
};

struct RestRun {
    // Counted from the trace's "rest" lines. A run that stops while the window is resting leaves
    // restsBegun one higher than restsEnded.
    int restsBegun = 0, restsEnded = 0;
    // The engine's frame count at the end of the run, which goes on slowly even while the window
    // rests.
    long frames = 0;
};

class WindowRestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The last argument, 0, keeps a value that is already in the environment, so a run can
        // still choose another driver. Both must be set before SDL starts, which happens in
        // SdlHost::Run.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = FreshTempFolder("window_rest_test");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the scene in a window for that long; what its trace says about resting.
    RestRun Run(const std::string& scene, double seconds,
                std::function<void(double)> beforeFrame = {}) {
        const fs::path trace = dir / "trace.jsonl";
        EXPECT_TRUE(Trace::Open(trace.string()));
        SdlHost::Options o;
        o.startScene = scene;
        o.seconds = seconds;
        o.beforeFrame = std::move(beforeFrame);
        RestRun run;
        // Read by the callback while the host is still running. The reference to run holds good
        // because SdlHost::Run returns before this function does.
        o.afterLastFrame = [&run] { run.frames = Time::frameCount; };
        EXPECT_EQ(SdlHost::Run(o), 0);
        // Closed before the file is read back, so that its last lines are there too.
        Trace::Close();
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            // The lines are matched as plain text, so this depends on the trace writing no space
            // after a colon.
            if (line.find("\"event\":\"rest\"") == std::string::npos) continue;
            if (line.find("\"resting\":true") != std::string::npos) ++run.restsBegun;
            if (line.find("\"resting\":false") != std::string::npos) {
                ++run.restsEnded;
                // A line that ends a rest must also say how many frames were left out.
                EXPECT_NE(line.find("\"framesNotDrawn\":"), std::string::npos) << line;
            }
        }
        return run;
    }
    fs::path dir;
};

TEST_F(WindowRestTest, AStillPictureIsDrawnOnceAndTheWindowRestsWithoutFramesAtTheDisplaysRate) {
    SceneManager::RegisterScene("WindowRestTest/Still", [](Scene&) { BuildSquare(); });
    const RestRun run = Run("WindowRestTest/Still", 1.0);
    EXPECT_EQ(run.restsBegun, 1);
    EXPECT_EQ(run.restsEnded, 0) << "nothing changed, so nothing was drawn again";
    // At the display's rate a second is 60 frames; resting, a frame comes every tenth of a
    // second at most (a loaded machine makes fewer, never more).
    EXPECT_LT(run.frames, 30);
}

// The order is: draw, rest, wake at 0.3 seconds, draw the moved square, rest again. That makes two
// rests begun and one ended, the second lasting to the end of the run.
TEST_F(WindowRestTest, WhatIsDueWakesTheWindowToDrawAndItRestsAgain) {
    SceneManager::RegisterScene("WindowRestTest/MovesLater",
                                [](Scene&) { BuildSquare()->AddComponent<Mover>(); });
    const RestRun run = Run("WindowRestTest/MovesLater", 1.0);
    EXPECT_EQ(run.restsBegun, 2);
    EXPECT_EQ(run.restsEnded, 1) << "drawn once more, when the square moved";
}

// No two frames in a row look alike, so not a single rest may begin.
TEST_F(WindowRestTest, AMovingPictureIsDrawnEveryFrame) {
    SceneManager::RegisterScene("WindowRestTest/Spinning",
                                [](Scene&) { BuildSquare()->AddComponent<Spinner>(); });
    const RestRun run = Run("WindowRestTest/Spinning", 0.5);
    EXPECT_EQ(run.restsBegun, 0);
}

TEST_F(WindowRestTest, AnExposedWindowIsDrawnAgain) {
    SceneManager::RegisterScene("WindowRestTest/Exposed", [](Scene&) { BuildSquare(); });
    bool exposed = false;
    const RestRun run = Run("WindowRestTest/Exposed", 1.0, [&exposed](double since) {
        // The first call at 0.4 seconds or later sends the event, by when the still picture has
        // long been drawn. The flag keeps it to one event, as a second would end another rest.
        if (exposed || since < 0.4) return;
        exposed = true;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        e.window.windowID = 1;
        // SDL copies the event into its queue, so the local may go when the callback returns.
        SDL_PushEvent(&e);
    });
    // Without the event the counts below would say nothing about exposure.
    ASSERT_TRUE(exposed);
    EXPECT_EQ(run.restsEnded, 1) << "the exposed window was drawn again";
    // The scene never changed, so the exposure alone has to force the drawing although the list
    // looks the same. The window then rests a second time.
    EXPECT_EQ(run.restsBegun, 2);
}

}  // namespace

// The window's start: work handed to the workers while the window opens.
using WindowStartTest = WindowRestTest;

TEST_F(WindowStartTest, WorkForTheOpeningWindowComesOnceBeforeTheFirstFrame) {
    SceneManager::RegisterScene("WindowStartTest/Still", [](Scene&) { BuildSquare(); });
    SdlHost::Options o;
    o.startScene = "WindowStartTest/Still";
    o.frames = 3;
    std::vector<std::string> calls;
    o.whileWindowOpens = [&calls] {
        // Records the active scene's name, which shows that the start scene is already loaded when
        // this work is asked for.
        calls.push_back("opening, scene " + SceneManager::ActiveSceneName());
    };
    o.beforeFrame = [&calls](double) { calls.push_back("frame"); };
    EXPECT_EQ(SdlHost::Run(o), 0);
    // Stops here when nothing was called, since front() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "opening, scene WindowStartTest/Still");
    // Together the checks fix the whole sequence: the opening call first and once, then one call
    // for each of the three frames.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), calls.front()), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "frame"), 3);
}

namespace {

// Gives the matching lines in the order they were written, which the callers' indexes rely on. A
// file that can't be opened gives an empty list.
std::vector<std::string> TraceLines(const fs::path& trace, const std::string& event) {
    std::vector<std::string> lines;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos) lines.push_back(line);
    return lines;
}

// Scenes that replace one another: each new one gives the old one's memory back once it is
// on screen (a game started again too, which is not presented as a new scene), the first
// scene does not; the sound device opens after the second frame's step.
TEST_F(WindowStartTest, AReplacedSceneGivesItsMemoryBackAndTheSoundOpensAfterTheSecondStep) {
    // Both scenes show the same square, so only their names tell them apart in the trace.
    SceneManager::RegisterScene("WindowSceneTest/A", [](Scene&) { BuildSquare(); });
    SceneManager::RegisterScene("WindowSceneTest/B", [](Scene&) { BuildSquare(); });
    const fs::path trace = dir / "trace.jsonl";
    ASSERT_TRUE(Trace::Open(trace.string()));
    SdlHost::Options o;
    o.startScene = "WindowSceneTest/A";
    o.frames = 12;
    int frame = 0;
    o.beforeFrame = [&frame](double) {
        ++frame;
        // The counter goes up before it is compared, so this is the fourth call. With the next
        // load at 8 and the end at 12, each replacement has a few frames to get on screen.
        if (frame == 4) SceneManager::LoadScene("WindowSceneTest/A");  // started again
        if (frame == 8) SceneManager::LoadScene("WindowSceneTest/B");
    };
    EXPECT_EQ(SdlHost::Run(o), 0);
    Trace::Close();
    const std::vector<std::string> presented = TraceLines(trace, "scenePresented");
    // Three loads but two lines: starting A again is not reported as a new scene.
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_NE(presented[0].find("\"name\":\"WindowSceneTest/A\""), std::string::npos);
    EXPECT_NE(presented[1].find("\"name\":\"WindowSceneTest/B\""), std::string::npos);
    const std::vector<std::string> returned = TraceLines(trace, "memoryReturned");
#if defined(__GLIBC__)
    // Here the restart does count: the first line comes from A replacing A, the second from B
    // replacing A. The very first load had nothing to give back.
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_NE(returned[0].find("\"scene\":\"WindowSceneTest/A\""), std::string::npos);
    EXPECT_NE(returned[1].find("\"scene\":\"WindowSceneTest/B\""), std::string::npos);
    for (const std::string& line : returned) EXPECT_NE(line.find("\"ms\":"), std::string::npos);
#else
    // With another C library no such line may be written at all.
    EXPECT_TRUE(returned.empty());
#endif
    const std::vector<std::string> audio = TraceLines(trace, "audio");
    ASSERT_EQ(audio.size(), 1u);
    // This would also match 20 or 21 by its first digit, but a run of 12 frames does not get that
    // far.
    EXPECT_NE(audio[0].find("\"frame\":2"), std::string::npos) << audio[0];
}

}  // namespace
