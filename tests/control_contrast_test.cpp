// Every control a player can reach on every panel, measured on the picture the player
// sees: something along each of its edges (a rim, or the fill itself) stands at least 3:1
// against what lies just outside it, and a slider's fill at least 3:1 against the track
// beside it, so the player can tell where a control is and how far a slider goes. The
// play scenes' panels are measured in each candy pack, at the default window's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "contrast.h"
#include "platform/base/screenshot.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/scene.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"
#include "tools/scene_shots.h"

namespace {
using namespace contrast;

constexpr double kNeeded = 3.0;
// How far outside the edge the neighbour is read, and how deep inside a rim or fill may
// start (sliced art keeps a soft margin inside its rectangle), in canvas units: 6 and 14
// pixels in the default window. Read in pixels, they would reach into the next chip of a
// tight grid in a small window, and stop short of a big one's rim.
constexpr float kOutside = 12, kInside = 28;

// Where an edge is read, in pixels of the picture.
struct Reach {
    int outside = 6, inside = 14;
};
Reach ReachAt(float pixelsPerUnit) {
    return {std::max(2, static_cast<int>(std::lround(kOutside * pixelsPerUnit))),
            std::max(4, static_cast<int>(std::lround(kInside * pixelsPerUnit)))};
}

Rgb At(const PixelImage& px, int x, int y) {
    return Unpack(px.Get(std::clamp(x, 0, px.width - 1), std::clamp(y, 0, px.height - 1)));
}

// A rectangle in picture pixels (y down), from a rectangle of the screen (y up).
struct Box {
    int x0, y0, x1, y1;  // x1, y1 past the end
};
Box BoxOf(const RectTransform& rt, int height) {
    const Rect r = rt.ScreenRect();
    return {
        static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(height - r.y - r.height)),
        static_cast<int>(std::lround(r.x + r.width)), static_cast<int>(std::lround(height - r.y))};
}

// The colour most pixels of a list have (4 bits a channel, averaged within the bin).
Rgb Commonest(const std::vector<Rgb>& colours) {
    struct Bin {
        int count = 0;
        Rgb sum{0, 0, 0};
    };
    std::vector<std::pair<int, Bin>> bins;
    for (const Rgb& c : colours) {
        const int key = static_cast<int>(c.r) / 16 << 8 | static_cast<int>(c.g) / 16 << 4 |
                        static_cast<int>(c.b) / 16;
        auto it =
            std::find_if(bins.begin(), bins.end(), [&](const auto& b) { return b.first == key; });
        if (it == bins.end()) it = bins.insert(bins.end(), {key, Bin{}});
        ++it->second.count;
        it->second.sum = {it->second.sum.r + c.r, it->second.sum.g + c.g, it->second.sum.b + c.b};
    }
    const auto most = std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) {
        return a.second.count < b.second.count;
    });
    if (most == bins.end()) return {0, 0, 0};
    const Bin& b = most->second;
    return {b.sum.r / b.count, b.sum.g / b.count, b.sum.b / b.count};
}

// One edge of a control: along the middle half of the side, the colour just outside it
// against the strongest of the colours met going in, to reach.inside pixels deep; the edge's
// measure is the median over the side. Negative when the side lies off the picture.
double EdgeContrast(const PixelImage& px, const Box& b, int side, Reach reach = {}) {
    const bool horizontal = side < 2;  // 0 top, 1 bottom, 2 left, 3 right
    const int from = horizontal ? b.x0 : b.y0, to = horizontal ? b.x1 : b.y1;
    const int length = to - from;
    if (length < 8) return -1;
    const int edge = side == 0 ? b.y0 : side == 1 ? b.y1 - 1 : side == 2 ? b.x0 : b.x1 - 1;
    const int inward = side == 0 || side == 2 ? 1 : -1;
    const int outsideAt = edge - inward * reach.outside;
    const int limit = horizontal ? px.height : px.width;
    if (outsideAt < 0 || outsideAt >= limit) return -1;
    const int depth = std::min(reach.inside, (horizontal ? b.y1 - b.y0 : b.x1 - b.x0) / 3);
    std::vector<double> best;
    for (int along = from + length / 4; along < to - length / 4; along += 2) {
        const auto pixel = [&](int across) {
            return horizontal ? At(px, along, across) : At(px, across, along);
        };
        const Rgb outside = pixel(outsideAt);
        double strongest = 1;
        for (int d = 0; d < depth; ++d)
            strongest = std::max(strongest, ContrastRatio(outside, pixel(edge + inward * d)));
        best.push_back(strongest);
    }
    if (best.empty()) return -1;
    std::nth_element(best.begin(), best.begin() + best.size() / 2, best.end());
    return best[best.size() / 2];
}

// What shows where a control is: its own rectangle; a slider's the track its fill runs in
// (the slider itself is a taller, unseen hit area).
const RectTransform& ShownRect(const Selectable& s) {
    if (const auto* slider = dynamic_cast<const Slider*>(&s); slider && slider->fillRect)
        if (const GameObject* track = slider->fillRect->gameObject()->parent())
            if (const auto* rt = track->GetComponent<RectTransform>()) return *rt;
    return *s.GetComponent<RectTransform>();
}

// A slider's fill against the track beside it: the commonest colour of the fill's middle
// row against that of the track's, past the handle. Negative when the value leaves no
// stretch of one or the other to read.
double FillContrast(const PixelImage& px, const Slider& slider) {
    if (!slider.fillRect) return -1;
    const Box track = BoxOf(ShownRect(slider), px.height);
    const Box fill = BoxOf(*slider.fillRect, px.height);
    Box handle{0, 0, 0, 0};
    if (slider.handleRect) handle = BoxOf(*slider.handleRect, px.height);
    const int row = (track.y0 + track.y1) / 2;
    std::vector<Rgb> filled, empty;
    for (int x = track.x0 + 4; x < track.x1 - 4; ++x) {
        if (x >= handle.x0 - 2 && x < handle.x1 + 2) continue;
        (x < fill.x1 - 4 && x >= fill.x0 + 4 ? filled : empty).push_back(At(px, x, row));
    }
    if (filled.size() < 6 || empty.size() < 6) return -1;
    return ContrastRatio(Commonest(filled), Commonest(empty));
}

// The gap between a control's side and the nearest other control beyond it (one that
// overlaps the side along its length); a large number when there is none.
int GapBeyond(const Box& b, int side, const std::vector<Box>& others) {
    int gap = 1 << 20;
    for (const Box& o : others) {
        const bool horizontal = side < 2;
        const bool overlaps = horizontal ? o.x0 < b.x1 && o.x1 > b.x0 : o.y0 < b.y1 && o.y1 > b.y0;
        if (!overlaps) continue;
        const int d = side == 0   ? b.y0 - o.y1
                      : side == 1 ? o.y0 - b.y1
                      : side == 2 ? b.x0 - o.x1
                                  : o.x0 - b.x1;
        if (d >= 0) gap = std::min(gap, d);
    }
    return gap;
}

// Every reachable control of the shown scene, and every slider's fill.
void MeasureControls(const PixelImage& px, std::ostringstream& faults, int& checked) {
    const char* sides[] = {"top", "bottom", "left", "right"};
    const std::vector<Selectable*> controls = KeyNavigation::ReachableControls();
    std::vector<Box> boxes;
    for (Selectable* s : controls) boxes.push_back(BoxOf(ShownRect(*s), px.height));
    for (size_t i = 0; i < controls.size(); ++i) {
        Selectable* s = controls[i];
        const Box& b = boxes[i];
        std::vector<Box> others = boxes;
        others.erase(others.begin() + static_cast<long>(i));
        const Reach reach = ReachAt(std::fabs(ShownRect(*s).ComputePlacement().scale.y));
        double worst = 1e9;
        int worstSide = -1;
        for (int side = 0; side < 4; ++side) {
            // In a tight grid what is beside a control is the gap: it is read no further out
            // than halfway to the next control.
            Reach here = reach;
            here.outside = std::clamp(GapBeyond(b, side, others) / 2, 1, reach.outside);
            const double c = EdgeContrast(px, b, side, here);
            if (c >= 0 && c < worst) worst = c, worstSide = side;
        }
        if (worstSide < 0) continue;
        ++checked;
        if (worst + 0.005 < kNeeded)
            faults << "  " << PathOf(s->gameObject()) << ": its " << sides[worstSide] << " edge "
                   << worst << ":1 against what is beside it\n";
        if (const auto* slider = dynamic_cast<const Slider*>(s)) {
            const double fill = FillContrast(px, *slider);
            if (fill >= 0 && fill + 0.005 < kNeeded)
                faults << "  " << PathOf(s->gameObject()) << ": its fill " << fill
                       << ":1 against its track\n";
        }
    }
}

class ControlContrastInEveryWindow : public testing::TestWithParam<Window> {};

TEST_P(ControlContrastInEveryWindow, EveryControlsEdgeAndEverySlidersFillStandOut) {
    const Window& window = GetParam();
    const int width = window.width, height = window.height;
    const int languageIndex = LanguageIndex(window.language);
    ASSERT_GE(languageIndex, 0) << window.language;
    RegisterAllScenes();
    RegisterGalleryScene();
    for (const SceneShot& base : EveryScreenShot()) {
        const bool play =
            base.scene == "FreeMode" || base.scene == "TimeBased" || base.scene == "Levels";
        for (int pack = 0; pack < (play ? 3 : 1); ++pack) {
            SceneShot shot = base;
            if (play) shot.pack = pack + 1;
            // Half a slider's range, so both its fill and its track show.
            shot.setup = [setup = base.setup] {
                if (setup) setup();
                for (Slider* slider : FindObjectsOfType<Slider>())
                    slider->SetValueWithoutNotify(0.5f);
            };
            int checked = 0;
            std::ostringstream faults;
            LookAtSceneShot(
                shot, width, height,
                [&] {
                    PixelImage px;
                    ASSERT_TRUE(RenderScenePixels(width, height, px));
                    MeasureControls(px, faults, checked);
                },
                window.language, languageIndex);
            const std::string name =
                base.file + (play ? " (pack " + std::to_string(pack + 1) + ")" : "");
            EXPECT_GT(checked, 0) << name << ": no control was found on the picture";
            EXPECT_TRUE(faults.str().empty()) << name << ":\n" << faults.str();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ControlContrastInEveryWindow, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// The measure itself, on known colours: the language chip's old rim on the card falls
// short, its darker rim passes; and on a drawn picture, a faint rim is found faint.
TEST(ControlContrastTest, TheMeasureTellsAFaintEdgeFromAClearOne) {
    const Rgb card{0xFF, 0xF6, 0xE6};
    EXPECT_LT(ContrastRatio({0xB9, 0xA2, 0x8E}, card), kNeeded);
    EXPECT_GT(ContrastRatio({0x8F, 0x73, 0x5E}, card), kNeeded);
    // A 40 × 20 control at (20, 20) on cream: a faint rim, then a dark one.
    for (const auto& [rim, clear] : {std::pair{0xEBDDCCFFu, false}, std::pair{0x6B4636FFu, true}}) {
        PixelImage px;
        px.width = 80;
        px.height = 60;
        px.rgba.assign(static_cast<size_t>(px.width * px.height), 0xFFF6E6FFu);
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 60; ++x)
                if (y < 22 || y >= 38 || x < 22 || x >= 58) px.Set(x, y, rim);
        const Box box{20, 20, 60, 40};
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(EdgeContrast(px, box, side) >= kNeeded, clear) << side;
    }
}

}  // namespace
