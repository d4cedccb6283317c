// Nine-sliced pictures drawn at sizes whose slice edges fall between pixels: the slices meet
// edge to edge, with no seam where two overlap and no gap where they part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/screenshot.h"
#include "platform/graphics/sprite.h"
#include "platform/host/headless/headless_host.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

// A flat, half see-through square with a border of 16 pixels: drawn once, every pixel of
// it shows the same colour over the background; drawn twice, a pixel shows darker.
std::shared_ptr<Sprite> FlatSlicedSprite() {
    auto px = std::make_shared<PixelImage>();
    px->width = px->height = 64;
    px->rgba.assign(64 * 64, 0x3060C080);
    auto sprite = Sprite::FromPixels("flat", px, {1, 1});
    for (float& b : sprite->border) b = 16;
    return sprite;
}

int Distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {24, 16, 8})
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

TEST(RenderNineSliceTest, SlicesMeetWithoutSeamsAtEveryScale) {
    struct Case {
        int width, height;  // the screen
        Vector2 size, at;   // the image, canvas units, centred on the screen plus at
    };
    for (const Case& c : {Case{720, 1280, {440, 190}, {0.3f, 0.4f}},
                          Case{1080, 1920, {437.5f, 151.3f}, {0.5f, 0.25f}},
                          Case{611, 1086, {860, 1000}, {-0.2f, 0.7f}},
                          Case{1600, 900, {250, 150}, {0.45f, 0.1f}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        HeadlessHost::Options o;
        o.width = c.width;
        o.height = c.height;
        HeadlessHost host(o);
        Rect onScreen;
        SceneManager::RegisterScene("NineSliceTest", [&](Scene&) {
            GameObject* canvas = GameObject::Create("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            GameObject* card = GameObject::Create("Card", canvas);
            auto* rt = card->AddComponent<RectTransform>();
            rt->sizeDelta = c.size;
            rt->SetAnchoredPosition(c.at);
            card->AddComponent<Image>()->sprite = FlatSlicedSprite();
        });
        host.LoadScene("NineSliceTest");
        host.Frame();
        onScreen = RectOf(GameObject::Find("Card"))->ScreenRect();

        PixelImage px;
        ASSERT_TRUE(RenderScenePixels(c.width, c.height, px));
        // Rows and columns through the card, two pixels in from its outer edges (rows count
        // from the top in the picture).
        const int left = static_cast<int>(onScreen.x) + 2;
        const int right = static_cast<int>(onScreen.x + onScreen.width) - 3;
        const int top = c.height - static_cast<int>(onScreen.y + onScreen.height) + 2;
        const int bottom = c.height - static_cast<int>(onScreen.y) - 3;
        const std::uint32_t inside = px.Get((left + right) / 2, (top + bottom) / 2);
        int worst = 0;
        for (int x = left; x <= right; ++x)
            for (int y : {top, (top + bottom) / 2, bottom})
                worst = std::max(worst, Distance(px.Get(x, y), inside));
        for (int y = top; y <= bottom; ++y)
            for (int x : {left, (left + right) / 2, right})
                worst = std::max(worst, Distance(px.Get(x, y), inside));
        EXPECT_LE(worst, 2) << "a line through the card differs from its middle";
    }
}

}  // namespace
