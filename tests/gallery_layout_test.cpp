// The gallery at every screen shape: the background covers the whole screen, and the panel
// of controls keeps a phone's width, centred, so its left-aligned lines stay by its controls.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/gallery_scene.h"

namespace {

TEST(GalleryLayoutTest, TheBackgroundCoversTheScreenAndThePanelStaysPhoneWideInTheMiddle) {
    RegisterGalleryScene();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1080, 1920}, Size{720, 1280}, Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        HeadlessHost::Options options;
        options.width = size.width;
        options.height = size.height;
        HeadlessHost host(options);
        host.LoadScene("Gallery");
        host.Frame();
        Scene& scene = Engine::Get().ActiveScene();
        GameObject* backdrop = scene.FindRoot("Backdrop");
        ASSERT_NE(backdrop, nullptr);
        GameObject* bg = backdrop->FindChild("Background");
        ASSERT_NE(bg, nullptr);
        EXPECT_TRUE(bg->GetComponent<Image>()->cover);
        const Rect b = RectOf(bg)->ScreenRect();
        EXPECT_LE(b.x, 0.5f);
        EXPECT_GE(b.x + b.width, size.width - 0.5f);

        GameObject* panel = scene.FindRoot("Canvas")->FindPath("SafeArea/Panel");
        ASSERT_NE(panel, nullptr);
        const Rect p = RectOf(panel)->ScreenRect();
        EXPECT_NEAR(p.x + p.width / 2, size.width / 2.0f, 1.0f);
        // Never wider than the screen's short side: on a landscape screen it does not span.
        EXPECT_LE(p.width, std::min(size.width, size.height) * 1.0f);
        EXPECT_GT(p.width, std::min(size.width, size.height) * 0.5f);
    }
}

}  // namespace
