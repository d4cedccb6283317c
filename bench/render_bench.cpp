// Frame cost of the renderer: 200 candies with their labels and a full HUD, drawn at
// 1080×1920 into an offscreen target through SDL's software renderer, and the draw list
// built alone.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/base/random.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/offscreen_renderer.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/world_text.h"

namespace {

// Both anchors sit on the same point of the parent, so sizeDelta is the element's whole size and
// does not depend on the parent's. The position is an offset from that point: anchor {0.5, 1} with
// y = -110 lies 110 below the middle of the parent's top edge.
RectTransform* Element(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos,
                       Vector2 size) {
    GameObject* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// The same border goes on all four sides. Panels and wells pass a width to be sliced by; icons,
// badges and round buttons pass 0.
std::shared_ptr<Sprite> Ui(const std::string& name, float w, float h, float border) {
    auto s = Sprite::FromResource(name, "art/ui/" + name + ".svg", {1, 1}, w, h);
    for (float& b : s->border) b = border;
    return s;
}

// A board of 200 candies of every tier and size, and the HUD a play scene shows.
void BuildBoard() {
    GameObject::Create("Camera")->AddComponent<Camera>()->orthographicSize = 5;
    auto* bg = GameObject::Create("Background")->AddComponent<SpriteRenderer>();
    bg->sprite = Sprite::FromResource("bg", "art/board/background.svg", {9, 16}, 1080, 1920);
    // Below the default order, so the background stays behind the jar and candies.
    bg->sortingOrder = -10;
    auto* jar = GameObject::Create("Jar")->AddComponent<SpriteRenderer>();
    jar->sprite = Sprite::FromResource("jar", "art/board/jar.svg", {5.4f, 7});
    // A fixed seed gives each benchmark the same board, so their timings can be compared. Adding
    // or reordering Random calls below changes the positions and turns of the candies after that
    // point.
    Random::Seed(7);
    const int values[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    for (int i = 0; i < 200; ++i) {
        // Cycles through the ten values, giving 20 candies of each. Sizes run from 0.4 for value 2
        // to 0.4 + 0.08 × 9 = 1.12 for value 1024, so the pictures are needed at ten different
        // sizes.
        const int tier = i % 10;
        GameObject* c = GameObject::Create("Candy");
        // Braced initialisers are evaluated left to right, so x always takes its random number
        // before y.
        c->transform.localPosition = {Random::Range(-2.4f, 2.4f), Random::Range(-3.5f, 2.5f)};
        c->transform.localRotation = Random::Range(0.0f, 360.0f);
        const float size = 0.4f + 0.08f * tier;
        auto* sr = c->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::FromResource(
            std::to_string(values[tier]),
            "art/candies/classic/" + std::to_string(values[tier]) + ".svg", {size, size});
        auto* label = c->AddComponent<WorldText>();
        label->text = std::to_string(values[tier]);
        // The label scales with its candy, from 0.16 on the smallest to about 0.45 on the largest,
        // while the outline width is the same for all.
        label->fontSize = size * 0.4f;
        label->boxSize = {size, size};
        label->outlineWidth = 0.02f;
    }

    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    RectTransform* top = Element("ScorePanel", canvas, {0.5f, 1}, {0, -110}, {900, 180});
    top->gameObject()->AddComponent<Image>()->sprite = Ui("panel", 256, 256, 64);
    auto* score = Element("Score", top->gameObject(), {0.5f, 0.5f}, {0, 10}, {800, 120})
                      ->gameObject()
                      ->AddComponent<Text>();
    score->text = "12 480";
    score->fontSize = 96;
    auto* best = Element("Best", top->gameObject(), {0.5f, 0}, {0, 30}, {800, 50})
                     ->gameObject()
                     ->AddComponent<Text>();
    best->text = "Best <color=#E8484F>25 600</color>";
    best->fontSize = 40;
    const char* icons[] = {"pause", "settings", "restart"};
    for (int i = 0; i < 3; ++i) {
        // Buttons run leftwards from the top right corner at x = -80, -210 and -340; 130 apart
        // with a width of 110 leaves gaps of 20.
        RectTransform* b = Element(icons[i], canvas, {1, 1}, {-80.0f - 130 * i, -280}, {110, 110});
        b->gameObject()->AddComponent<Image>()->sprite = Ui("round_button", 256, 256, 0);
        b->gameObject()->AddComponent<Button>();
        Element("Icon", b->gameObject(), {0.5f, 0.5f}, {0, 0}, {64, 64})
            ->gameObject()
            ->AddComponent<Image>()
            ->sprite = Ui(icons[i], 256, 256, 0);
    }
    const char* powerups[] = {"powerup_remove", "powerup_bigger", "powerup_small"};
    for (int i = 0; i < 3; ++i) {
        // Wells are centred at x = -300, 0 and 300 along the bottom edge. Each holds its icon and
        // a corner badge as children, and the badges count 3, 2, 1.
        RectTransform* well =
            Element("Well", canvas, {0.5f, 0}, {-300.0f + 300 * i, 140}, {220, 180});
        well->gameObject()->AddComponent<Image>()->sprite = Ui("well", 256, 256, 48);
        Element("Power", well->gameObject(), {0.5f, 0.5f}, {0, 0}, {120, 120})
            ->gameObject()
            ->AddComponent<Image>()
            ->sprite = Ui(powerups[i], 256, 256, 0);
        RectTransform* badge = Element("Badge", well->gameObject(), {1, 1}, {-20, -20}, {64, 64});
        badge->gameObject()->AddComponent<Image>()->sprite = Ui("badge", 64, 64, 0);
        auto* count = Element("Count", badge->gameObject(), {0.5f, 0.5f}, {0, 0}, {64, 64})
                          ->gameObject()
                          ->AddComponent<Text>();
        count->text = std::to_string(3 - i);
        count->fontSize = 40;
    }
    auto* hint = Element("Hint", canvas, {0.5f, 0}, {0, 300}, {1000, 60})
                     ->gameObject()
                     ->AddComponent<Text>();
    hint->text = "Drop candies — two of a kind merge!";
    hint->fontSize = 40;
}

// The still scene that the benchmarks share in form, each building its own. The host is a member,
// so it exists before the constructor body creates objects in it, and it keeps the scene alive
// while the benchmark runs. One frame is stepped here; the timed loops only draw or list the board
// and never advance it.
struct Board {
    Board() : host(Options()) {
        BuildBoard();
        host.Frame();
    }
    // Static because it runs while host is still being constructed. The size matches the 1080 ×
    // 1920 targets used below.
    static HeadlessHost::Options Options() {
        HeadlessHost::Options o;
        o.width = 1080;
        o.height = 1920;
        return o;
    }
    HeadlessHost host;
};

// Arg 1: smooth turning (as headless screenshots draw), 0: plain turning (as a window on
// the software renderer draws).
void BM_DrawFrameSoftware1080x1920(benchmark::State& state) {
    Board board;
    OffscreenRenderer target(1080, 1920, state.range(0) != 0);
    // Kept outside the timed loop, so the figures show the cost of a frame with its caches already
    // filled.
    target.DrawScene();  // the first frame rasterises every picture and text once
    for (auto _ : state) target.DrawScene();
    // kIsRate divides the count by the elapsed time: 100 iterations in 2 seconds report 50.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrameSoftware1080x1920)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BuildDrawList(benchmark::State& state) {
    Board board;
    // One list is reused for all iterations, so any storage it keeps between builds is not paid
    // for again.
    DrawList list;
    for (auto _ : state) {
        list.Build();
        // Marks the result as used, so the compiler cannot drop the build as dead work.
        benchmark::DoNotOptimize(list.items.data());
    }
    // The item count of the last build, to read the time against the size of the list.
    state.counters["items"] = static_cast<double>(list.items.size());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// The first frame of a fresh renderer: every SVG rasterised, every text laid out.
void BM_FirstFrameColdCache(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        // A new renderer each time starts with empty caches. Its construction and destruction fall
        // inside the timed loop too, so they are part of the figure.
        OffscreenRenderer target(1080, 1920);
        target.DrawScene();
    }
}
// The count is fixed at three, since each pass is slow and the library would otherwise choose its
// own number of repeats.
BENCHMARK(BM_FirstFrameColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
