// A picture of the gallery made headless through the software renderer: the right size,
// not blank, and written as a PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/graphics/sprite.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/sdl_host.h"
#include "scenes/gallery_scene.h"
#include "tests/temp_folder.h"

namespace {

TEST(RenderScreenshotTest, GalleryHeadlessIsAFullPicture) {
    RegisterGalleryScene();
    HeadlessHost::Options o;
    o.width = 540;
    o.height = 960;
    HeadlessHost host(o);
    host.LoadScene("Gallery");
    host.Frames(10);

    PixelImage px;
    ASSERT_TRUE(RenderScenePixels(540, 960, px));
    ASSERT_EQ(px.width, 540);
    ASSERT_EQ(px.height, 960);
    // Candies, panels and text make thousands of colours; a blank or one-colour frame has one.
    std::set<std::uint32_t> colours(px.rgba.begin(), px.rgba.end());
    EXPECT_GT(colours.size(), 2000u);
    // The 2 candy (cherry red) sits in the upper left, the panel (cream) low in the middle.
    auto near = [](std::uint32_t c, std::uint32_t want) {
        for (int shift : {24, 16, 8}) {
            if (std::abs(static_cast<int>((c >> shift) & 0xFF) -
                         static_cast<int>((want >> shift) & 0xFF)) > 40)
                return false;
        }
        return true;
    };
    int red = 0;
    for (int y = 110; y < 180; ++y) {
        for (int x = 30; x < 100; ++x) red += near(px.Get(x, y), 0xE8484FFF) ? 1 : 0;
    }
    EXPECT_GT(red, 500) << "the red candy is missing from the upper left";

    const auto folder = FreshTempFolder("sugarfall_gallery_test");
    const std::string path = (folder / "gallery.png").string();
    ASSERT_TRUE(RenderSceneToPng(path, 540, 960));
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    const int w = head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19];
    const int h = head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23];
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    std::filesystem::remove_all(folder);
}

}  // namespace
