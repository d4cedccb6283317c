// The software renderer's shortcuts draw what plain drawing would: the steady layers
// combined into one picture and the glass's alpha baked in, turned candies from turned
// copies, and a candy that grows drawn from a few rasters, then sharp at its final size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "merge/emitter_controller.h"
#include "platform/graphics/sprite.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/offscreen_renderer.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

constexpr int kW = 540, kH = 960;

int Channel(std::uint32_t rgba, int i) {
    return static_cast<int>((rgba >> (24 - 8 * i)) & 0xFF);
}

struct Difference {
    double mean = 0;
    int max = 0;
};

// Over the colour channels of the pixels in [x0, x1) × [y0, y1).
Difference Compare(const PixelImage& a, const PixelImage& b, int x0, int y0, int x1, int y1) {
    Difference d;
    long sum = 0, n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int v = std::abs(Channel(a.Get(x, y), c) - Channel(b.Get(x, y), c));
                sum += v;
                d.max = std::max(d.max, v);
                ++n;
            }
        }
    }
    d.mean = n ? static_cast<double>(sum) / n : 0;
    return d;
}

class RenderSoftwareTest : public ::testing::Test {
  protected:
    static HeadlessHost::Options Size() {
        HeadlessHost::Options o;
        o.width = kW;
        o.height = kH;
        return o;
    }
    // The free mode with the dropper held back and candies of several tiers at rest.
    void FreeModeBoard() {
        RegisterPlayScenes();
        GameController::TargetName.clear();
        host.LoadScene("FreeMode");
        host.Frame();
        EmitterController::Instance->SetEnabled(false);
        if (EmitterController::Instance->CurrentCircle)
            Destroy(EmitterController::Instance->CurrentCircle.get());
        const int values[] = {2, 4, 8, 16, 32, 64};
        for (int i = 0; i < 12; ++i) {
            GameObject* c =
                PlaceCandy(values[i % 6], {-2.2f + 0.8f * (i % 6), -3.0f + 1.5f * (i / 6)});
            c->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
            c->transform.localRotation = 17.0f + 29.0f * i;
        }
        host.Frame();
    }

    HeadlessHost host{Size()};
};

TEST_F(RenderSoftwareTest, SteadyFramesDrawWhatTheFirstFrameDrew) {
    FreeModeBoard();
    OffscreenRenderer target(kW, kH, /*smooth=*/false);
    ASSERT_TRUE(target.ok());
    // The first frame draws every layer as it is; by the fortieth the background and the
    // jar's back are one picture and the glass's alpha is in its pixels.
    PixelImage first, later;
    ASSERT_TRUE(target.DrawScene() && target.ReadPixels(first));
    for (int i = 0; i < 40; ++i) target.DrawScene();
    ASSERT_TRUE(target.ReadPixels(later));
    // SDL's fast blending rounds a few levels darker than its modulating one, over the
    // whole jar; a layer lost, doubled or out of date is off by far more.
    const Difference d = Compare(first, later, 0, 0, kW, kH);
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LE(d.max, 12);
    // A layer moved once is no longer combined: the change shows at once, where it is.
    GameObject* background = GameObject::Find("Background");
    ASSERT_NE(background, nullptr);
    background->GetComponent<SpriteRenderer>()->color = Color(0.5f, 0.5f, 0.5f, 1);
    PixelImage grey;
    ASSERT_TRUE(target.DrawScene() && target.ReadPixels(grey));
    EXPECT_GT(Compare(later, grey, 0, 0, 40, 40).mean, 40);
}

TEST_F(RenderSoftwareTest, ATurnedCandyIsItsUprightPictureTurnedAboutItsCentre) {
    SceneManager::RegisterScene("TurnTest", [](Scene&) {
        GameObject* cam = GameObject::Create("Camera");
        cam->transform.localPosition = {0, 0, -10};
        auto* camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = Color::FromHex(0x204060);
        GameObject* candy = GameObject::Create("Candy");
        candy->transform.localPosition = {0.7f, -0.4f, 0};
        // The 4 has three stripes to one side: no turn of it looks like another.
        candy->AddComponent<SpriteRenderer>()->sprite =
            Sprite::FromResource("4", "art/candies/classic/4.svg", {3, 3});
    });
    host.LoadScene("TurnTest");
    host.Frame();
    GameObject* candy = GameObject::Find("Candy");
    const Vector2 centre = Camera::main()->WorldToScreenPoint(candy->transform.position()).xy();
    const float cx = centre.x, cy = kH - centre.y;  // pixel rows from the top
    for (float degrees : {37.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        candy->transform.localRotation = 0;
        OffscreenRenderer target(kW, kH, /*smooth=*/false);
        PixelImage upright, turned;
        ASSERT_TRUE(target.DrawScene() && target.ReadPixels(upright));
        candy->transform.localRotation = degrees;
        ASSERT_TRUE(target.DrawScene() && target.ReadPixels(turned));
        // The upright frame turned counter-clockwise about the candy's centre, by hand.
        PixelImage expected = turned;
        const float r = degrees * std::numbers::pi_v<float> / 180;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                // Screen rows grow downwards: a counter-clockwise turn on screen.
                const float sx = cx + dx * std::cos(r) - dy * std::sin(r);
                const float sy = cy + dx * std::sin(r) + dy * std::cos(r);
                const int ix = static_cast<int>(std::floor(sx)),
                          iy = static_cast<int>(std::floor(sy));
                if (ix >= 0 && iy >= 0 && ix < kW && iy < kH)
                    expected.Set(x, y, upright.Get(ix, iy));
            }
        }
        const int half = 200;  // the candy's box and some background around it
        const Difference d =
            Compare(expected, turned, static_cast<int>(cx) - half, static_cast<int>(cy) - half,
                    static_cast<int>(cx) + half, static_cast<int>(cy) + half);
        // Nearest sampling on both sides differs along edges only; the wrong way round,
        // or off its centre, differs all over the stripes.
        EXPECT_LT(d.mean, 4.0);
    }
}

TEST_F(RenderSoftwareTest, AGrowingCandyMakesAFewRastersAndEndsSharp) {
    FreeModeBoard();
    GameObject* candy = PlaceCandy(4, {0.3f, 0.5f});
    candy->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    host.Frame();
    OffscreenRenderer target(kW, kH, /*smooth=*/false);
    for (int i = 0; i < 3; ++i) target.DrawScene();
    const std::size_t before = target.CachedTextures();
    // Thirty frames of growth, from a 4's size to a 64's, one size a frame.
    constexpr int kFrames = 30;
    for (int i = 1; i <= kFrames; ++i) {
        const float s = 0.24f + (0.6f - 0.24f) * i / kFrames;
        candy->transform.localScale = {s, s, s};
        target.DrawScene();
    }
    // Rounded sizes for the picture (steps of 16 px) and its label (4 px), not a raster of
    // each every frame (60).
    EXPECT_LE(target.CachedTextures() - before, 20u);
    // Held for a frame, it is drawn at its own size (rasterised in the background meanwhile),
    // as a renderer that never saw it grow draws it.
    target.DrawScene();
    target.FinishPictures();
    PixelImage grown, fresh;
    ASSERT_TRUE(target.DrawScene() && target.ReadPixels(grown));
    OffscreenRenderer other(kW, kH, /*smooth=*/false);
    ASSERT_TRUE(other.DrawScene() && other.ReadPixels(fresh));
    const Vector2 at = Camera::main()->WorldToScreenPoint(candy->transform.position()).xy();
    const int x = static_cast<int>(at.x), y = kH - static_cast<int>(at.y);
    EXPECT_LE(Compare(grown, fresh, x - 60, y - 60, x + 60, y + 60).max, 12);
}

}  // namespace
