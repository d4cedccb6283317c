// Engine time: what waits in game time stands still at time scale 0 while real-time waits
// go on; routine lifetimes and frame counts; tweens and easing; the fixed physics step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/time.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"

namespace {

// Counts its own frees, so a test sees when a routine's frame goes.
struct FreeCounter {
    // Shared with the test, so the count can still be read after the routine's frame and its
    // component are gone.
    std::shared_ptr<int> frees;
    ~FreeCounter() { ++*frees; }
};

class TimedBehaviour : public Component {
  public:
    // Lets a test run code from inside a frame's Update; left empty, Update does nothing.
    std::function<void(TimedBehaviour&)> onUpdate;
    int fixedSteps = 0;

    void Update() override {
        if (onUpdate) onUpdate(*this);
    }
    void FixedUpdate() override { ++fixedSteps; }

    // Resumes once a frame; each resume touches the component, so a resume after the
    // component is freed shows under ASan.
    Routine TickEveryFrame(std::shared_ptr<int> resumes, std::shared_ptr<int> frees) {
        // The loop below never ends, so this local is destroyed only when the suspended frame
        // itself is destroyed. That makes the free count equal the number of frames torn down.
        const FreeCounter counter{std::move(frees)};
        for (;;) {
            *resumes = ++ownResumes_;
            co_await NextFrame();
        }
    }

  private:
    int ownResumes_ = 0;
};

// The parameters are taken by value, so the coroutine frame holds its own share of the flag. A
// reference could dangle once the starter has returned while the routine still waits.
Routine AfterGameSeconds(double seconds, std::shared_ptr<bool> done) {
    co_await WaitForSeconds(seconds);
    *done = true;
}

Routine AfterRealSeconds(double seconds, std::shared_ptr<bool> done) {
    co_await WaitForSecondsRealtime(seconds);
    *done = true;
}

// Waits before it counts, so starting the routine adds nothing and the total is the number of
// resumes.
Routine CountFrames(std::shared_ptr<int> frames) {
    for (;;) {
        co_await NextFrame();
        ++*frames;
    }
}

// The waits run one after another, each starting where the last ended, so a rounding error in a
// single wait would add up over the run.
Routine CountSeconds(int times, std::shared_ptr<int> seconds) {
    for (int i = 0; i < times; ++i) {
        co_await WaitForSeconds(1);
        ++*seconds;
    }
}

constexpr const char* kStage = "EngineTimeTest/Stage";

// Builds the two-object scene afresh and returns its component. The scene owns it, so the pointer
// is good only while that scene and the object live.
TimedBehaviour* LoadStage(HeadlessHost& host) {
    SceneManager::RegisterScene(kStage, [](Scene&) {
        GameObject::Create("Owner")->AddComponent<TimedBehaviour>();
        GameObject::Create("Target");
    });
    host.LoadScene(kStage);
    return SceneManager::GetActiveScene().FindRoot("Owner")->GetComponent<TimedBehaviour>();
}

// Each test gets its own host and a newly loaded stage, so destroying the owner or the target in
// one test does not touch the next.
class EngineTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner = LoadStage(host);
        target = SceneManager::GetActiveScene().FindRoot("Target");
    }
    HeadlessHost host;
    TimedBehaviour* owner = nullptr;
    GameObject* target = nullptr;
};

// --- time scale 0 -----------------------------------------------------------------------

struct PausedCase {
    const char* id;
    // Also the expected result at time scale 0: true means the wait finishes there.
    bool realtime;
    // Starts a half-second wait of its kind; the returned check tells whether it finished.
    std::function<std::function<bool()>(TimedBehaviour&, GameObject&)> start;
};

void PrintTo(const PausedCase& c, std::ostream* os) {
    *os << c.id;
}

// The returned check holds a share of the flag, so it can be called after the wait and its owner
// are done.
std::function<bool()> Finished(std::shared_ptr<bool> done) {
    return [done] { return *done; };
}

const PausedCase kPausedCases[] = {
    {"WaitForSeconds", false,
     [](TimedBehaviour& owner, GameObject&) {
         auto done = std::make_shared<bool>(false);
         owner.StartCoroutine(AfterGameSeconds(0.5, done));
         return Finished(done);
     }},
    {"Invoke", false,
     [](TimedBehaviour& owner, GameObject&) {
         auto done = std::make_shared<bool>(false);
         owner.Invoke([done] { *done = true; }, 0.5f);
         return Finished(done);
     }},
    {"DelayedDestroy", false,
     [](TimedBehaviour&, GameObject& target) -> std::function<bool()> {
         // The reference turns false once the object is destroyed, which a raw pointer could not
         // show.
         const Ref<GameObject> ref = &target;
         Destroy(&target, 0.5f);
         return [ref] { return !ref; };
     }},
    {"Tween", false,
     [](TimedBehaviour& owner, GameObject&) {
         auto done = std::make_shared<bool>(false);
         // The setter does nothing because only the completion matters here.
         Tween::Value(&owner, 0.0f, 1.0f, 0.5f, [](float) {}).OnComplete([done] { *done = true; });
         return Finished(done);
     }},
    {"WaitForSecondsRealtime", true,
     [](TimedBehaviour& owner, GameObject&) {
         auto done = std::make_shared<bool>(false);
         owner.StartCoroutine(AfterRealSeconds(0.5, done));
         return Finished(done);
     }},
    {"RealtimeTween", true,
     [](TimedBehaviour& owner, GameObject&) {
         auto done = std::make_shared<bool>(false);
         Tween::Value(&owner, 0.0f, 1.0f, 0.5f, [](float) {}).SetRealtime().OnComplete([done] {
             *done = true;
         });
         return Finished(done);
     }},
};

class EngineTimePausedTest : public EngineTimeTest,
                             public ::testing::WithParamInterface<PausedCase> {};

TEST_P(EngineTimePausedTest, OnlyRealTimeWaitsRunAtScaleZero) {
    // Set before the wait starts, so no game time passes for it until the scale goes back to 1.
    // The 120 frames are two real seconds at 60 frames a second, four times the half-second wait.
    Time::timeScale = 0;
    const std::function<bool()> finished = GetParam().start(*owner, *target);
    host.Frames(120);
    EXPECT_EQ(finished(), GetParam().realtime);
    Time::timeScale = 1;
    // One game second, enough for the game-time waits to finish from their start. Without this
    // second half, a wait that was lost rather than held would pass too.
    host.Frames(60);
    EXPECT_TRUE(finished());
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineTimePausedTest, ::testing::ValuesIn(kPausedCases),
                         [](const auto& info) { return std::string(info.param.id); });

TEST(EngineTimeFixedStepTest, FiftyStepsPerGameSecondAndNoneWhenPaused) {
    struct Row {
        float timeScale;
        int frames;
        int steps;
    };
    // Steps are 0.02 game seconds apart and frames 1/60 of a real second. At scale 0.5, 120 frames
    // are two real seconds but one game second, so 50 steps; 3000 frames at scale 1 are 50
    // seconds, so 2500, which would show any drift.
    const Row rows[] = {{0, 120, 0}, {1, 60, 50}, {1, 3000, 2500}, {0.5f, 120, 50}};
    for (const Row& row : rows) {
        SCOPED_TRACE("scale " + std::to_string(row.timeScale) + ", " + std::to_string(row.frames) +
                     " frames");
        HeadlessHost host;
        TimedBehaviour* owner = LoadStage(host);
        // The scale is static state rather than part of the host, so each row sets its own before
        // running frames.
        Time::timeScale = row.timeScale;
        host.Frames(row.frames);
        EXPECT_EQ(owner->fixedSteps, row.steps);
    }
}

// --- routines ---------------------------------------------------------------------------

TEST_F(EngineTimeTest, RoutineEndsWithItsComponent) {
    auto resumes = std::make_shared<int>(0);
    auto frees = std::make_shared<int>(0);
    owner->StartCoroutine(owner->TickEveryFrame(resumes, frees));
    EXPECT_EQ(*resumes, 1);  // the first step runs at once
    host.Frames(3);
    EXPECT_EQ(*resumes, 4);
    Destroy(owner->gameObject());
    host.Frame();  // still alive during this frame, gone at its end
    EXPECT_EQ(*resumes, 5);
    EXPECT_EQ(*frees, 1);
    // More frames after the end show that the routine is neither resumed nor freed a second time.
    host.Frames(3);
    EXPECT_EQ(*resumes, 5);
    EXPECT_EQ(*frees, 1);
}

TEST_F(EngineTimeTest, NextFrameResumesOncePerLaterFrame) {
    auto frames = std::make_shared<int>(0);
    // The exchange returns the old flag, so only the first Update starts a routine. Without it
    // every frame would add another one counting into the same total.
    owner->onUpdate = [frames, started = false](TimedBehaviour& self) mutable {
        if (!std::exchange(started, true)) self.StartCoroutine(CountFrames(frames));
    };
    host.Frame();
    EXPECT_EQ(*frames, 0);  // started in Update: the same frame is not the next one
    host.Frames(5);
    EXPECT_EQ(*frames, 5);
}

TEST_F(EngineTimeTest, HundredOneSecondWaitsTakeExactlySixThousandFrames) {
    auto seconds = std::make_shared<int>(0);
    owner->StartCoroutine(CountSeconds(100, seconds));
    host.Frames(59);
    EXPECT_EQ(*seconds, 0);
    host.Frame();
    EXPECT_EQ(*seconds, 1);
    // 60 frames have run, so these 5939 bring the total to 5999, one short of the hundredth wait.
    // If each wait ran one frame late, the hundred would take 6100 frames.
    host.Frames(5999 - 60);
    EXPECT_EQ(*seconds, 99);
    host.Frame();
    EXPECT_EQ(*seconds, 100);
}

// --- tweens -----------------------------------------------------------------------------

TEST(EngineTimeEaseTest, EveryCurveRunsFromZeroToOne) {
    const Ease eases[] = {Ease::Default,   Ease::Linear,    Ease::OutQuad,
                          Ease::InQuad,    Ease::InOutQuad, Ease::OutBack,
                          Ease::InOutBack, Ease::OutCubic,  Ease::OutElastic};
    for (Ease ease : eases) {
        SCOPED_TRACE("ease " + std::to_string(static_cast<int>(ease)));
        EXPECT_NEAR(Evaluate(ease, 0), 0, 1e-5);
        EXPECT_NEAR(Evaluate(ease, 1), 1, 1e-5);
    }
    // OutBack overshoots its target before settling, so values above 1 are right midway. OutQuad
    // at one half is 1 - 0.5 * 0.5 = 0.75, and Default has to match it.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.5f), 1);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Default, 0.5f), Evaluate(Ease::OutQuad, 0.5f));
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 0.5f), 0.75f);
}

// A tween of whole frames ends on its last frame, on its target value, and completes once.
TEST(EngineTimeTweenTest, TweenCompletesOnceOnItsLastFrame) {
    for (const float seconds : {0.25f, 0.5f, 1.0f, 2.0f, 5.0f}) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        HeadlessHost host;
        TimedBehaviour* owner = LoadStage(host);
        auto value = std::make_shared<float>(-1);
        auto completions = std::make_shared<int>(0);
        Tween::Value(owner, 0.0f, 10.0f, seconds, [value](float v) { *value = v; })
            .SetEase(Ease::OutBack)
            .OnComplete([completions] { ++*completions; });
        // Adding a half rounds to the nearest frame instead of cutting down: 0.25 s gives 15.5,
        // cut to 15. The tween must still be running after frame 14 and complete on frame 15.
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        host.Frames(frames - 1);
        EXPECT_EQ(*completions, 0);
        host.Frame();
        EXPECT_EQ(*completions, 1);
        // The curve overshoots on the way, so the last update has to land on the target itself.
        EXPECT_FLOAT_EQ(*value, 10);
        host.Frames(30);
        EXPECT_EQ(*completions, 1);
    }
}

TEST_F(EngineTimeTest, TweenDiesWithItsTarget) {
    auto completions = std::make_shared<int>(0);
    // The two tweens differ in kind: Move writes the target's transform, while Value is tied to it
    // only by its first argument. Both must stop with it.
    const TweenRef move =
        Tween::Move(target, {3, 0, 0}, 1.0f).OnComplete([completions] { ++*completions; });
    const TweenRef fade = Tween::Value(target, 0.0f, 1.0f, 1.0f, [](float) {
                          }).OnComplete([completions] { ++*completions; });
    host.Frames(10);
    // Shows that the tween was really running before its target goes.
    EXPECT_GT(target->transform.position().x, 0);
    Destroy(target);
    // About 50 frames of each tween were left, so 120 would have completed both had they lived on.
    // Being dropped must not count as completing.
    host.Frames(120);
    EXPECT_EQ(*completions, 0);
    EXPECT_FALSE(move.IsAlive());
    EXPECT_FALSE(fade.IsAlive());
}

}  // namespace
