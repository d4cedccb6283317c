// The world as drawn: screen and world conversions of the camera, and the draw list's
// order (world by sorting order, then canvases by sorting order) and placement.
#include <gtest/gtest.h>

#include "platform/graphics/particle_burst.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

// Each test brings up a headless host of a fixed pixel size, creates objects by hand and compares
// the results with positions worked out from that size. The camera test calls the conversions
// directly. The draw list tests run a frame first, then build a list from the live scene and
// inspect its items. Screen coordinates here start at the lower left with y growing upwards, for
// points and destination rectangles alike.
HeadlessHost::Options Size(int w, int h) {
    HeadlessHost::Options o;
    o.width = w;
    o.height = h;
    return o;
}

TEST(RenderCameraTest, ScreenAndWorldRoundTripAtTwoSizes) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 1200}}) {
        HeadlessHost host(Size(w, h));
        GameObject* o = GameObject::Create("Camera");
        o->transform.localPosition = {1.5f, -2, -10};
        auto* cam = o->AddComponent<Camera>();
        cam->orthographicSize = 6;
        // An orthographic size of 6 is half the visible height, so 12 units fill the screen: 1920
        // / 12 = 160 pixels per unit, then 1200 / 12 = 100.
        const float ppu = h / 12.0f;

        // The camera's centre is the screen's centre; one unit is height / (2 size) pixels.
        const Vector3 c = cam->WorldToScreenPoint({1.5f, -2, 0});
        EXPECT_NEAR(c.x, w / 2.0f, 1e-3f);
        EXPECT_NEAR(c.y, h / 2.0f, 1e-3f);
        // One unit right of the camera and two above it, so a swapped axis or a flipped y shows
        // up.
        const Vector3 p = cam->WorldToScreenPoint({2.5f, 0, 0});
        EXPECT_NEAR(p.x - c.x, ppu, 1e-3f);
        EXPECT_NEAR(p.y - c.y, 2 * ppu, 1e-3f);
        // Screen y = h is the top edge, 6 units above the camera's y of -2, so world y is 4.
        EXPECT_NEAR(cam->ScreenToWorldPoint({0, static_cast<float>(h), 0}).y, -2 + 6, 1e-4f);

        // The first and last points lie outside the view at both sizes, so the conversions must
        // not clamp to the screen.
        for (Vector3 world : {Vector3(-3.2f, 4.4f, 0), Vector3(0, 0, 0), Vector3(7, -9.5f, 0)}) {
            const Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world));
            EXPECT_NEAR(back.x, world.x, 1e-4f);
            EXPECT_NEAR(back.y, world.y, 1e-4f);
        }
    }
}

TEST(RenderDrawListTest, WorldBySortingOrderThenCanvasesBySortingOrder) {
    HeadlessHost host(Size(1080, 1920));
    GameObject* camObj = GameObject::Create("Camera");
    camObj->AddComponent<Camera>()->orthographicSize = 5;  // 192 px per unit

    auto sprite = Sprite::FromResource("c", "art/candies/classic/2.svg", {1, 1});
    // The component itself is returned because the checks below compare it by address with an
    // item's source.
    auto addSprite = [&](const char* name, Vector3 pos, int order) {
        GameObject* o = GameObject::Create(name);
        o->transform.localPosition = pos;
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->sortingOrder = order;
        return sr;
    };
    // Created in the reverse of the expected order, so a list that merely kept creation order
    // would fail.
    SpriteRenderer* top = addSprite("Top", {1, 2, 0}, 5);
    SpriteRenderer* bottom = addSprite("Bottom", {0, 0, 0}, -1);
    top->gameObject()->transform.localScale = {-2, 2, 1};  // mirrored and doubled
    addSprite("FarAway", {100, 0, 0}, 0);                  // off screen: not drawn

    auto addCanvas = [&](const char* name, int order) {
        GameObject* o = GameObject::Create(name);
        o->AddComponent<RectTransform>();
        o->AddComponent<Canvas>()->sortingOrder = order;
        GameObject* child = GameObject::Create("Image", o);
        auto* rt = child->AddComponent<RectTransform>();
        rt->sizeDelta = {200, 100};
        return child->AddComponent<Image>();
    };
    Image* hud = addCanvas("Hud", 10);
    Image* back = addCanvas("Back", -5);
    host.Frame();

    DrawList list;
    list.Build();
    // Two sprites and two images. It is an assertion because the lines below index up to item 3.
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].source, bottom);
    EXPECT_EQ(list.items[1].source, top);
    // Its order of -5 is below both sprites' orders, yet it follows them: canvas orders are not
    // weighed against world orders.
    EXPECT_EQ(list.items[2].source, back) << "canvases come after the world, lowest order first";
    EXPECT_EQ(list.items[3].source, hud);

    const DrawItem& t = list.items[1];
    // The sprite at (1, 2) is centred on pixel (732, 1344), at 192 pixels per unit from the middle
    // (540, 960).
    EXPECT_NEAR(t.dest.x + t.dest.width / 2, 540 + 192, 1e-3f);
    EXPECT_NEAR(t.dest.y + t.dest.height / 2, 960 + 2 * 192, 1e-3f);
    // The scale of -2 still gives a positive width, 384; the mirroring is carried by flipX alone.
    EXPECT_NEAR(t.dest.width, 2 * 192, 1e-3f);
    EXPECT_TRUE(t.flipX);
    EXPECT_FALSE(t.flipY);
    EXPECT_EQ(list.items[3].kind, DrawItem::Kind::Solid)
        << "an image without a sprite is a plain rectangle";
    EXPECT_NEAR(list.items[3].dest.width, 200, 1e-3f);
}

TEST(RenderDrawListTest, BurstPlaysOnStartOfACloneAndFades) {
    HeadlessHost host(Size(1080, 1920));
    GameObject::Create("Camera")->AddComponent<Camera>();
    GameObject* templ = GameObject::Create("SparkTemplate");
    auto* pb = templ->AddComponent<ParticleBurst>();
    pb->count = 12;
    pb->lifetime = 0.5f;
    // Without jitter the sparks share one lifetime of 0.5 s, which the timed checks below rely on.
    pb->lifetimeJitter = 0;
    // Switched off before the first frame, so the template itself never bursts.
    templ->SetActive(false);
    host.Frame();

    GameObject* fx = Instantiate(templ, Vector3(1, 1, 0), 0, nullptr, 1);
    host.Frame();
    const ParticleBurst* live = fx->GetComponent<ParticleBurst>();
    ASSERT_EQ(live->sparks().size(), 12u);
    EXPECT_TRUE(templ->GetComponent<ParticleBurst>()->sparks().empty());
    DrawList list;
    list.Build();
    // One item per spark; nothing else in the scene is drawn.
    EXPECT_EQ(list.items.size(), 12u);

    const float alphaEarly = live->SparkColor(live->sparks()[0]).a;
    host.Seconds(0.3);
    EXPECT_LT(live->SparkColor(live->sparks()[0]).a, alphaEarly);
    // About 0.6 s have now passed, beyond the 0.5 s lifetime.
    host.Seconds(0.3);
    EXPECT_FALSE(live->isPlaying());
}

}  // namespace

namespace {
TEST(RenderDrawListTest, AnAspectKeepingPictureFitsInsideOrCoversItsRect) {
    // The rectangle's corner is (540 - 100, 960 - 50) = (440, 910). Fitting scales the 100 × 200
    // picture by min(2, 0.5) to 50 × 100, with x = 540 - 25 = 515. Covering scales it by max(2,
    // 0.5) to 200 × 400, with y = 960 - 200 = 760.
    const struct {
        bool preserve, cover;
        Rect dest;  // a 1:2 picture in a 200 × 100 rectangle at the screen's centre
    } cases[] = {
        {false, false, {440, 910, 200, 100}},  // stretched
        {true, false, {515, 910, 50, 100}},    // inside, centred
        {false, true, {440, 760, 200, 400}},   // over it, the rest cut by the screen
    };
    for (const auto& c : cases) {
        HeadlessHost host(Size(1080, 1920));
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* o = GameObject::Create("Picture", canvas);
        o->AddComponent<RectTransform>()->sizeDelta = {200, 100};
        auto* image = o->AddComponent<Image>();
        // The 1:2 shape comes from the last two arguments; the {1, 1} size is square and would
        // give other rectangles.
        image->sprite = Sprite::FromResource("tall", "art/ui/star.svg", {1, 1}, 100, 200);
        image->preserveAspect = c.preserve;
        image->cover = c.cover;
        host.Frame();
        DrawList list;
        list.Build();
        ASSERT_EQ(list.items.size(), 1u);
        EXPECT_EQ(list.items[0].dest, c.dest) << c.preserve << c.cover;
    }
}
}  // namespace
