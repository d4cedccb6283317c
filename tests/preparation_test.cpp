// Preparing a scene in the background: the weighted progress of a batch of jobs on worker
// threads and on the game thread (with threads and the sliced way without them), and the
// held scene a background load builds, prepares and finally wakes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/screenshot.h"
#include "platform/base/workers.h"
#include "platform/graphics/sprite.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/host/sdl/sdl_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/preparation.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scenes/loading_scene.h"

namespace {

// A background job that runs until the test opens its gate.
struct Gate {
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> Job() const {
        return [open = open] {
            while (!open->load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
    }
};

// Polls until done() holds or five seconds of real time pass.
void PollUntil(Preparation& work, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
        work.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class PreparationTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        Workers::SetThreadCount(GetParam());
        Log::ClearCapture();
        Log::SetEcho(false);
    }
    void TearDown() override {
        Workers::Shutdown();
        Workers::SetThreadCount(4);
        Log::SetEcho(true);
    }
};

TEST_P(PreparationTest, ProgressIsTheShareOfTheCostThatHasEnded) {
    Preparation work("Test");
    EXPECT_TRUE(work.done());
    EXPECT_FLOAT_EQ(work.progress(), 1);

    Gate slow;
    int foregroundRuns = 0;
    work.AddBackground("pictures", 600, slow.Job());
    work.AddBackground("pictures", 200, [] {});
    work.AddForeground("fonts", 200, [&] { ++foregroundRuns; });
    EXPECT_FALSE(work.done());
    EXPECT_FLOAT_EQ(work.progress(), 0);

    // Without threads the quick background job runs in a slice only if the gated one does
    // not come first; here it queues behind it, so only the threaded run gets past it.
    if (GetParam() > 0) {
        PollUntil(work, [&] { return work.progress() >= 0.4f; });
        EXPECT_FLOAT_EQ(work.progress(), 0.4f);  // 200 + 200 of 1000
        EXPECT_EQ(foregroundRuns, 1);
    }
    slow.open->store(true);
    PollUntil(work, [&] { return work.done(); });
    EXPECT_TRUE(work.done());
    EXPECT_FLOAT_EQ(work.progress(), 1);
    EXPECT_EQ(foregroundRuns, 1);
    // One summary line, whatever the time it took.
    ASSERT_EQ(Log::Captured().size(), 1u);
    const std::string& line = Log::Captured()[0].text;
    EXPECT_EQ(line.rfind("Prepared Test in ", 0), 0u) << line;
    EXPECT_NE(line.find(" ms (fonts 1, pictures 2)"), std::string::npos) << line;
}

TEST(PreparationProgressTest, NeverGoesBackWhenWorkIsAddedLater) {
    Preparation work("Test");
    work.AddForeground("fonts", 100, [] {});
    work.AddForeground("fonts", 100, [] {});
    work.Poll(0);  // a budget of nothing runs one foreground job
    EXPECT_FLOAT_EQ(work.progress(), 0.5f);
    work.AddForeground("pictures", 300, [] {});
    work.Poll(0);
    EXPECT_FLOAT_EQ(work.progress(), 0.5f);  // 200 of 500 now, but the bar holds
    work.Poll(0);
    EXPECT_TRUE(work.done());
    EXPECT_FLOAT_EQ(work.progress(), 1);
}

TEST_P(PreparationTest, ForegroundJobsShareFramesAndFailuresOnlyWarn) {
    Preparation work("Menu");
    int runs = 0;
    for (int i = 0; i < 3; ++i) work.AddForeground("fonts", 1, [&] { ++runs; });
    work.AddBackground("sounds", 1, [] { throw std::runtime_error("no memory"); });
    work.AddForeground("fonts", 1, [] { throw std::runtime_error("no face"); });
    // A budget of nothing still runs one job a poll, so the work always moves.
    work.Poll(0);
    EXPECT_EQ(runs, 1);
    PollUntil(work, [&] { return work.done(); });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(Log::Count(LogLevel::Warning, "Preparing Menu: sounds failed: no memory"), 1);
    EXPECT_EQ(Log::Count(LogLevel::Warning, "Preparing Menu: fonts failed: no face"), 1);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutThreads, PreparationTest, ::testing::Values(2, 0),
                         [](const auto& info) {
                             return info.param ? std::string("Threads") : std::string("Sliced");
                         });

TEST(WorkersTest, ShutdownDropsWhatHasNotStarted) {
    Workers::SetThreadCount(0);
    auto ran = std::make_shared<bool>(false);
    auto ticket = Workers::Submit([ran] { *ran = true; });
    EXPECT_FALSE(ticket->finished());
    Workers::Shutdown();
    EXPECT_TRUE(ticket->finished());
    EXPECT_TRUE(ticket->dropped());
    EXPECT_FALSE(*ran);
    Workers::SetThreadCount(4);
}

// --- the held scene of a background load ---------------------------------------------

struct Counts {
    int prepared = 0, awoken = 0, started = 0;
    std::vector<std::string> order;
};
Counts& Seen() {
    static Counts c;
    return c;
}

class Probe : public Component {
  public:
    void Prepare(Preparation&) override {
        Seen().prepared++;
        Seen().order.push_back("Prepare");
    }
    void Awake() override {
        Seen().awoken++;
        Seen().order.push_back("Awake");
    }
    void Start() override {
        Seen().started++;
        Seen().order.push_back("Start");
    }
};

constexpr const char* kFrom = "PreparationTest/From";
constexpr const char* kHeld = "PreparationTest/Held";

class HeldSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Seen() = {};
        SceneManager::RegisterScene(kFrom, [](Scene&) { GameObject::Create("Stay"); });
        SceneManager::RegisterScene(
            kHeld, [](Scene&) { GameObject::Create("Probe")->AddComponent<Probe>(); });
        preparer_ = SceneManager::AddPreparer([this](const Scene& held, Preparation& work) {
            heldName_ = held.name;
            heldRoots_ = static_cast<int>(held.roots().size());
            work.AddBackground("pictures", 100, gate_.Job());
        });
        host.LoadScene(kFrom);
    }
    void TearDown() override {
        gate_.open->store(true);
        SceneManager::RemovePreparer(preparer_);
        Workers::Shutdown();
    }
    void FramesUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            host.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    HeadlessHost host;
    Gate gate_;
    int preparer_ = 0;
    std::string heldName_;
    int heldRoots_ = 0;
};

TEST_F(HeldSceneTest, AHeldSceneIsBuiltAndPreparedUnseenThenWakesWhenReleased) {
    auto load = SceneManager::LoadSceneAsync(kHeld);
    load->allowSceneActivation = false;
    host.Frame();
    // Built and handed to the preparers and its components, but asleep and out of sight.
    EXPECT_EQ(heldName_, kHeld);
    EXPECT_EQ(heldRoots_, 1);
    EXPECT_EQ(Seen().prepared, 1);
    EXPECT_EQ(Seen().awoken, 0);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(GameObject::Find("Probe"), nullptr);
    for (int i = 0; i < 10; ++i) host.Frame();
    EXPECT_FLOAT_EQ(load->progress, 0);  // the one job is still held at its gate

    gate_.open->store(true);
    FramesUntil([&] { return load->progress >= 0.9f; });
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    host.Frames(3);
    EXPECT_EQ(SceneManager::ActiveSceneName(), kFrom);
    EXPECT_EQ(Seen().awoken, 0);

    load->allowSceneActivation = true;
    host.Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), kHeld);
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(Seen().order, (std::vector<std::string>{"Prepare", "Awake"}));
    host.Frame();
    EXPECT_EQ(Seen().started, 1);
    EXPECT_NE(FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().FindRoot("Stay"), nullptr);
}

TEST_F(HeldSceneTest, APlainSwitchWinsAndAHeldLoadNobodyKeepsIsDropped) {
    {
        auto load = SceneManager::LoadSceneAsync(kHeld);
        load->allowSceneActivation = false;
        host.Frame();
        EXPECT_EQ(Seen().prepared, 1);
        SceneManager::LoadScene(kFrom);
        host.Frame();
        EXPECT_EQ(SceneManager::ActiveSceneName(), kFrom);
        EXPECT_FALSE(load->isDone);
    }
    // Nobody can release it now: it goes without ever waking.
    gate_.open->store(true);
    for (int i = 0; i < 20; ++i) host.Frame();
    EXPECT_FALSE(Engine::Get().Preparing());
    EXPECT_EQ(SceneManager::ActiveSceneName(), kFrom);
    EXPECT_EQ(Seen().awoken, 0);
}

}  // namespace

// --- pictures made ahead for the renderer ------------------------------------------------

namespace {
constexpr const char* kPictures = "PreparationTest/Pictures";

void BuildPictures(Scene&) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    const auto picture = [&](const char* name, const char* path, Vector2 at, Vector2 size,
                             float border) {
        GameObject* o = GameObject::Create(name, canvas);
        auto* r = o->AddComponent<RectTransform>();
        r->sizeDelta = size;
        r->SetAnchoredPosition(at);
        auto* image = o->AddComponent<Image>();
        image->sprite = Sprite::FromResource(name, path, {1, 1});
        for (float& b : image->sprite->border) b = border;
    };
    picture("Panel", "art/ui/panel.svg", {0, 200}, {700, 500}, 64);
    picture("Cherry", "art/candies/classic/2.svg", {-200, -300}, {230, 230}, 0);
    picture("Grape", "art/candies/classic/256.svg", {200, -300}, {170, 170}, 0);
}
}  // namespace

TEST(ScenePicturesTest, PicturesMadeAheadAreTheOnesTheFirstFrameDraws) {
    SceneManager::RegisterScene(kPictures, BuildPictures);
    SceneManager::RegisterScene(kFrom, [](Scene&) {});
    HeadlessHost::Options o;
    o.width = 540;
    o.height = 960;
    PixelImage fresh;
    {
        HeadlessHost host(o);
        host.LoadScene(kPictures);
        host.Frame();
        ASSERT_TRUE(RenderScenePixels(o.width, o.height, fresh));
    }
    const int preparer = SdlRenderer::AddScenePreparer(nullptr);
    HeadlessHost host(o);
    host.LoadScene(kFrom);
    auto load = SceneManager::LoadSceneAsync(kPictures);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!load->isDone && std::chrono::steady_clock::now() < until) {
        host.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SceneManager::RemovePreparer(preparer);
    ASSERT_TRUE(load->isDone);
    EXPECT_EQ(SdlRenderer::PreparedPicturesWaiting(), 3u);
    PixelImage prepared;
    ASSERT_TRUE(RenderScenePixels(o.width, o.height, prepared));
    // Every one was taken (made for the size it is drawn at), and the frame is the same.
    EXPECT_EQ(SdlRenderer::PreparedPicturesWaiting(), 0u);
    EXPECT_TRUE(prepared.rgba == fresh.rgba);
}

// A window's first scene: built before the window opens, its pictures and texts made on
// the workers (or in slices, without them) while no renderer exists yet.
namespace {
constexpr const char* kShown = "PreparationTest/Shown";

void BuildShown(Scene& scene) {
    BuildPictures(scene);
    GameObject* label = GameObject::Create("Title", GameObject::Find("Canvas"));
    auto* r = label->AddComponent<RectTransform>();
    r->sizeDelta = {800, 160};
    r->SetAnchoredPosition({0, 600});
    auto* text = label->AddComponent<Text>();
    text->text = "Sugarfall";
    text->fontSize = 110;
    text->outlineWidth = 6;
}

class FirstSceneTest : public PreparationTest {};
}  // namespace

TEST_P(FirstSceneTest, TheSceneOnScreenIsMadeBeforeAnyRendererAndDrawnTheSame) {
    SceneManager::RegisterScene(kShown, BuildShown);
    HeadlessHost::Options o;
    o.width = 540;
    o.height = 960;
    PixelImage fresh;
    {
        HeadlessHost host(o);
        host.LoadScene(kShown);
        host.Frame();
        ASSERT_TRUE(RenderScenePixels(o.width, o.height, fresh));
    }
    HeadlessHost host(o);
    host.LoadScene(kShown);
    host.Frame();
    Preparation work(kShown);
    // At the sizes of the renderer that draws it here, SDL's software one.
    SdlRenderer::PrepareActiveScene(work, /*exactSizes=*/true);
    PollUntil(work, [&] { return work.done(); });
    FontLibrary::ReleaseLogLines();
    ASSERT_TRUE(work.done());
    EXPECT_EQ(SdlRenderer::PreparedPicturesWaiting(), 4u);  // three pictures and the title
    PixelImage prepared;
    ASSERT_TRUE(RenderScenePixels(o.width, o.height, prepared));
    EXPECT_EQ(SdlRenderer::PreparedPicturesWaiting(), 0u);
    EXPECT_TRUE(prepared.rgba == fresh.rgba);
}

// The game's own first scene: its labels have their texts in the player's language as the
// scene is built, so the texts made ahead are the ones the first frame draws, not their keys.
TEST_P(FirstSceneTest, TheLoadingScenesTextsMadeAheadAreTheOnesItsFirstFrameDraws) {
    RegisterLoadingScene();
    HeadlessHost::Options o;
    o.width = 540;
    o.height = 960;
    HeadlessHost host(o);
    host.LoadScene("Loading");
    Preparation work("Loading");
    SdlRenderer::PrepareActiveScene(work, /*exactSizes=*/true);
    PollUntil(work, [&] { return work.done(); });
    FontLibrary::ReleaseLogLines();
    ASSERT_TRUE(work.done());
    ASSERT_GT(SdlRenderer::PreparedPicturesWaiting(), 0u);
    host.Frame();
    PixelImage drawn;
    ASSERT_TRUE(RenderScenePixels(o.width, o.height, drawn));
    // Left over: only the sound hint, which hides itself at its start where sound needs no
    // first tap (here), and the saves notice, which hides itself when this run holds its
    // data folder (a headless host's). Texts made as keys would leave the title and the
    // caption too.
    EXPECT_EQ(SdlRenderer::PreparedPicturesWaiting(), 2u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutThreads, FirstSceneTest, ::testing::Values(2, 0),
                         [](const auto& info) {
                             return info.param ? std::string("Threads") : std::string("Sliced");
                         });
