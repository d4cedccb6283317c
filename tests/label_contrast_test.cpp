// Every label of every panel, measured on the picture the player sees: the label's ink
// against the colour most of its rectangle shows behind it, in every window shape and in
// languages of four scripts. Text below 24 pixels needs 4.5:1, larger text 3:1; an outlined
// label counts its outline's contrast too, since the outline is what meets the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "contrast.h"
#include "platform/base/screenshot.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"
#include "tools/scene_shots.h"

namespace {
using namespace contrast;

// Where each object comes in the drawing: root canvases in their order, each drawn from
// the root down, children in order.
std::map<const GameObject*, int> DrawingOrder() {
    std::map<const GameObject*, int> order;
    std::function<void(const GameObject*)> walk = [&](const GameObject* o) {
        order[o] = static_cast<int>(order.size());
        for (const auto& child : o->children()) walk(child.get());
    };
    for (Canvas* canvas : RootCanvasesInDrawOrder()) walk(canvas->gameObject());
    return order;
}

// A label under another panel (its dimmed layer, its card) is not what the player reads
// there: the topmost graphic that catches presses at its middle is drawn after it and is
// not one of the objects it sits on.
bool Covered(const Text& label, const std::map<const GameObject*, int>& order) {
    const Graphic* top =
        EventSystem::RaycastGraphic(label.GetComponent<RectTransform>()->ScreenCenter());
    if (!top) return false;
    for (const GameObject* o = label.gameObject(); o; o = o->parent())
        if (o == top->gameObject()) return false;
    const auto above = order.find(top->gameObject()), own = order.find(label.gameObject());
    return above != order.end() && own != order.end() && above->second > own->second;
}

struct Measured {
    bool shown = false;  // the label's ink is on the picture (not hidden under a panel)
    double ratio = 0;
    Rgb background{};
};

// The label's ink against its background, read from the picture: the background is the
// most common colour in the rectangle among the pixels that are neither ink nor outline.
// A label whose ink hardly shows is under something else (a dimmed layer, a card) and is
// not what the player reads there.
Measured Measure(const Text& label, const PixelImage& px) {
    Measured m;
    const Rect r = label.GetComponent<RectTransform>()->ScreenRect();
    const int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    const int x1 = std::min(px.width, static_cast<int>(std::ceil(r.x + r.width)));
    const int y0 = std::max(0, static_cast<int>(std::floor(px.height - r.y - r.height)));
    const int y1 = std::min(px.height, static_cast<int>(std::ceil(px.height - r.y)));
    if (x1 - x0 < 4 || y1 - y0 < 4) return m;
    const Rgb ink = FromColor(label.DrawColor());
    const bool outlined = label.outlineWidth > 0;  // outline pixels are not background
    const Rgb outline = FromColor(label.outlineColor);
    int inkPixels = 0;
    std::map<int, std::pair<int, Rgb>> bins;  // 4 bits a channel
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgb c = Unpack(px.Get(x, y));
            if (Distance(c, ink) < 20) ++inkPixels;
            if (Distance(c, ink) < 72 || (outlined && Distance(c, outline) < 72)) continue;
            const int key = static_cast<int>(c.r) / 16 << 8 | static_cast<int>(c.g) / 16 << 4 |
                            static_cast<int>(c.b) / 16;
            auto& [count, sum] = bins[key];
            ++count;
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
    }
    if (inkPixels < 12 || bins.empty()) return m;
    const auto most = std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) {
        return a.second.first < b.second.first;
    });
    const auto& [count, sum] = most->second;
    m.shown = true;
    m.background = {sum.r / count, sum.g / count, sum.b / count};
    m.ratio = ContrastRatio(ink, m.background);
    // The outline sets the letters off by itself: it is drawn a whole pixel wide or more
    // however small the label is drawn.
    if (outlined) m.ratio = std::max(m.ratio, ContrastRatio(ink, outline));
    return m;
}

class LabelContrastInEveryWindow : public testing::TestWithParam<Window> {};

TEST_P(LabelContrastInEveryWindow, EveryShownLabelOfEveryPanelReadsAgainstItsBackground) {
    const Window& window = GetParam();
    const int languageIndex = LanguageIndex(window.language);
    ASSERT_GE(languageIndex, 0) << window.language;
    RegisterAllScenes();
    RegisterGalleryScene();
    for (const SceneShot& shot : EveryScreenShot()) {
        int checked = 0;
        std::ostringstream faults;
        LookAtSceneShot(
            shot, window.width, window.height,
            [&] {
                PixelImage px;
                ASSERT_TRUE(RenderScenePixels(window.width, window.height, px));
                const auto order = DrawingOrder();
                for (Text* label : FindObjectsOfType<Text>()) {
                    if (label->text.empty() || label->DrawColor().a < 0.99f) continue;
                    if (Covered(*label, order)) continue;
                    const Measured m = Measure(*label, px);
                    if (!m.shown) continue;
                    ++checked;
                    const float pixels =
                        label->fontSize *
                        label->GetComponent<RectTransform>()->ComputePlacement().scale.y;
                    const double needed = pixels >= 24 ? 3.0 : 4.5;
                    if (m.ratio + 0.005 < needed) {
                        faults << "  " << PathOf(label->gameObject()) << " \"" << label->text
                               << "\" " << Hex(FromColor(label->DrawColor())) << " on "
                               << Hex(m.background) << ": " << m.ratio << ":1, needs " << needed
                               << ":1\n";
                    }
                }
            },
            window.language, languageIndex);
        EXPECT_GT(checked, 0) << shot.file << ": no label was found on the picture";
        EXPECT_TRUE(faults.str().empty()) << shot.file << ":\n" << faults.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LabelContrastInEveryWindow, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// The measure itself: a known dark label on the cream card passes, the same label drawn
// in the old light caption colour does not.
TEST(LabelContrastTest, TheMeasureTellsAFaintCaptionFromADarkOne) {
    const Rgb cream{0xFF, 0xF6, 0xE6};
    EXPECT_LT(ContrastRatio({0xA0, 0x70, 0x5A}, cream), 4.5);
    EXPECT_GT(ContrastRatio({0x6B, 0x46, 0x36}, cream), 7.0);
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
}

}  // namespace
