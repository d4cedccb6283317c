// UI rectangles: anchors, offsets and pivots at two screen sizes, the canvas scale, and
// the link between anchoredPosition and transform.localPosition.
#include <gtest/gtest.h>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {

struct ScreenCase {
    int width, height;
    float scale;  // expected canvas scale (Expand: the reference always fits)
};

class UiRectTransformTest : public ::testing::TestWithParam<ScreenCase> {
  protected:
    UiRectTransformTest() : host_(Options()) {
        canvas_ = GameObject::Create("Canvas");
        canvas_->AddComponent<RectTransform>();
        canvas_->AddComponent<Canvas>();
    }
    static HeadlessHost::Options Options() {
        HeadlessHost::Options o;
        o.width = GetParam().width;
        o.height = GetParam().height;
        return o;
    }
    RectTransform* Child(GameObject* parent) {
        return GameObject::Create("Element", parent)->AddComponent<RectTransform>();
    }

    HeadlessHost host_;
    GameObject* canvas_;
};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

TEST_P(UiRectTransformTest, StretchedRectKeepsItsMarginsInCanvasUnits) {
    const ScreenCase sc = GetParam();
    RectTransform* rt = Child(canvas_);
    rt->SetAnchorsAndOffsets({0, 0}, {1, 1}, {40, 100}, {-60, -200});
    const Vector2 canvasSize{sc.width / sc.scale, sc.height / sc.scale};

    EXPECT_EQ(rt->offsetMin(), Vector2(40, 100));
    EXPECT_EQ(rt->offsetMax(), Vector2(-60, -200));
    EXPECT_NEAR(rt->size().x, canvasSize.x - 100, 0.01f);
    EXPECT_NEAR(rt->size().y, canvasSize.y - 300, 0.01f);
    ExpectRect(rt->ScreenRect(), 40 * sc.scale, 100 * sc.scale, sc.width - 100 * sc.scale,
               sc.height - 300 * sc.scale);
}

TEST_P(UiRectTransformTest, CentredRectWithPivotSitsAtItsAnchor) {
    const ScreenCase sc = GetParam();
    RectTransform* rt = Child(canvas_);
    rt->anchorMin = rt->anchorMax = {0.5f, 1};  // top centre
    rt->pivot = {0, 1};                         // its own top-left corner
    rt->anchoredPosition = {-100, -50};
    rt->sizeDelta = {300, 120};

    const float left = sc.width * 0.5f - 100 * sc.scale;
    const float top = sc.height - 50 * sc.scale;
    ExpectRect(rt->ScreenRect(), left, top - 120 * sc.scale, 300 * sc.scale, 120 * sc.scale);
    EXPECT_EQ(rt->offsetMin(), Vector2(-100, -170));
    EXPECT_EQ(rt->offsetMax(), Vector2(200, -50));

    // A child stretched inside it with a 10-unit inset follows it, and so does a scale.
    RectTransform* inner = Child(rt->gameObject());
    inner->SetAnchorsAndOffsets({0, 0}, {1, 1}, {10, 10}, {-10, -10});
    ExpectRect(inner->ScreenRect(), left + 10 * sc.scale, top - 110 * sc.scale, 280 * sc.scale,
               100 * sc.scale);
    rt->transform().localScale = {2, 2, 1};
    ExpectRect(rt->ScreenRect(), left, top - 240 * sc.scale, 600 * sc.scale, 240 * sc.scale);
}

TEST_P(UiRectTransformTest, LocalPositionIsThePivotRelativeToTheParentPivot) {
    RectTransform* parent = Child(canvas_);
    parent->sizeDelta = {400, 200};
    RectTransform* rt = Child(parent->gameObject());
    rt->anchorMin = rt->anchorMax = {1, 1};  // the parent's top-right corner
    rt->anchoredPosition = {-20, -30};
    rt->sizeDelta = {40, 40};
    rt->rect();
    EXPECT_EQ(rt->transform().localPosition.xy(), Vector2(200 - 20, 100 - 30));

    // Moving by local position moves the drawing and shows in anchoredPosition.
    const Rect before = rt->ScreenRect();
    rt->transform().localPosition = {0, 0, 0};
    const Rect after = rt->ScreenRect();
    const float s = GetParam().scale;
    EXPECT_NEAR(after.x - before.x, -180 * s, 0.01f);
    EXPECT_NEAR(after.y - before.y, -70 * s, 0.01f);
    EXPECT_EQ(rt->anchoredPosition, Vector2(-200, -100));

    // And writing anchoredPosition afterwards wins over the old local position.
    rt->anchoredPosition = {0, 0};
    rt->rect();
    EXPECT_EQ(rt->transform().localPosition.xy(), Vector2(200, 100));
}

// A phone of the reference shape, a half-size window, a taller 20:9 phone (the canvas
// grows in height) and a wide window (the canvas grows in width).
INSTANTIATE_TEST_SUITE_P(Screens, UiRectTransformTest,
                         ::testing::Values(ScreenCase{1080, 1920, 1.0f}, ScreenCase{540, 960, 0.5f},
                                           ScreenCase{1080, 2400, 1.0f},
                                           ScreenCase{1920, 1080, 0.5625f}));

TEST(UiCanvasTest, MatchWidthOrHeightBlendsTheTwoScales) {
    HeadlessHost::Options o;
    o.width = 1080;
    o.height = 2400;
    HeadlessHost host(o);
    GameObject* obj = GameObject::Create("Canvas");
    auto* c = obj->AddComponent<Canvas>();
    c->scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    c->matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(c->scaleFactor(), std::sqrt(1.0f * 2400.0f / 1920.0f), 1e-4f);
    c->matchWidthOrHeight = 1;
    EXPECT_NEAR(c->size().y, 1920, 0.01f);
}

}  // namespace
