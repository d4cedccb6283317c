// The text size setting: every panel of every scene at 200 % on a phone held upright, the
// same phone turned and a desktop window. What is drawn must still be whole: every label
// fits its rectangle at the size it is drawn, every control a tap or a key can reach lies
// on the screen, and the labels really are asked for at twice their size. Choosing a size on
// the assists panel saves it and redraws the open screen at once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "frontend/assists_panel_controller.h"
#include "frontend/settings_panel_controller.h"
#include "platform/base/trace.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "prefs_sound/saved_prefs.h"
#include "scenes/all_scenes.h"
#include "scenes/gallery_scene.h"
#include "tests/temp_folder.h"
#include "tools/scene_shots.h"

namespace {

struct Shape {
    const char* name;
    int width, height;
};
// A phone of 390 × 844 points at three pixels a point, upright and turned, and a desktop.
const Shape kShapes[] = {
    {"phone upright", 1170, 2532}, {"phone turned", 2532, 1170}, {"desktop", 1920, 1080}};

TextStyle StyleOf(const DrawItem& item) {
    TextStyle style;
    style.pixelSize = std::max(1, static_cast<int>(std::lround(item.pixelSize)));
    style.minPixelSize =
        item.minPixelSize > 0 ? std::max(1, static_cast<int>(std::lround(item.minPixelSize))) : 0;
    style.wrap = item.wrap;
    style.richText = item.richText;
    style.lineSpacing = item.lineSpacing;
    style.outlinePixels =
        item.outlinePixels > 0 ? std::max(1, static_cast<int>(std::lround(item.outlinePixels))) : 0;
    return style;
}

bool Inside(const Rect& inner, const Rect& outer, float slack = 1) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::string Show(const Rect& r) {
    std::ostringstream out;
    out << "(" << static_cast<int>(r.x) << ", " << static_cast<int>(r.y) << ") "
        << static_cast<int>(r.width) << "x" << static_cast<int>(r.height);
    return out.str();
}

std::string PathOf(const GameObject* o) {
    std::string path = o->name;
    for (const GameObject* p = o->parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
}

TEST(TextSizeTest, EveryScreenIsWholeAtTwiceTheTextSizeInEveryWindowShape) {
    RegisterAllScenes();
    RegisterGalleryScene();
    FontLibrary& fonts = FontLibrary::Get();
    for (const Shape& shape : kShapes) {
        for (const SceneShot& shot : EveryScreenShot()) {
            SCOPED_TRACE(std::string(shape.name) + ", " + shot.file);
            LookAtSceneShot(
                shot, shape.width, shape.height,
                [&] {
                    const Rect screen{0, 0, static_cast<float>(Screen::width),
                                      static_cast<float>(Screen::height)};
                    DrawList list;
                    list.Build();
                    // World texts (the candies' numbers) keep to the board's scale.
                    std::set<const void*> uiLabels;
                    for (const Text* t : FindObjectsOfType<Text>()) uiLabels.insert(t);
                    int labels = 0, doubled = 0;
                    for (const DrawItem& item : list.items) {
                        if (item.kind != DrawItem::Kind::Text || !Overlap(item.dest, screen) ||
                            !uiLabels.count(item.source))
                            continue;
                        const auto* label = static_cast<const Text*>(item.source);
                        const float own =
                            label->fontSize *
                            std::fabs(
                                label->GetComponent<RectTransform>()->ComputePlacement().scale.y);
                        ++labels;
                        // The house ad is the network's content and keeps its own size.
                        const Canvas* canvas = label->GetComponent<RectTransform>()->canvas();
                        if (canvas && canvas->textScale == 2) {
                            EXPECT_NEAR(item.pixelSize, 2 * own, 0.01f)
                                << PathOf(label->gameObject());
                            ++doubled;
                        }
                        bool fits = false;
                        fonts.FittedPixelSize(item.text, StyleOf(item),
                                              static_cast<int>(item.dest.width),
                                              static_cast<int>(item.dest.height), &fits);
                        EXPECT_TRUE(fits) << PathOf(label->gameObject()) << " \"" << item.text
                                          << "\" in " << Show(item.dest);
                        EXPECT_TRUE(Inside(item.dest, screen))
                            << PathOf(label->gameObject()) << " at " << Show(item.dest);
                    }
                    EXPECT_GT(labels, 0);
                    if (shot.file.rfind("ad_", 0) != 0) EXPECT_GT(doubled, 0);
                    for (Selectable* control : KeyNavigation::ReachableControls()) {
                        const Rect r = control->GetComponent<RectTransform>()->ScreenRect();
                        EXPECT_TRUE(Inside(r, screen))
                            << PathOf(control->gameObject()) << " at " << Show(r);
                    }
                },
                "", 0, 200);
        }
    }
}

// The chips of the assists panel: the choice is saved, every canvas of the open scene takes
// it at once, the chosen chip shows its mark and the trace names it.
TEST(TextSizeTest, AChipOnTheAssistsPanelSetsTheSizeForTheOpenScreenAndTheNext) {
    RegisterAllScenes();
    const std::filesystem::path folder = FreshTempFolder("text_size");
    ASSERT_FALSE(folder.empty());
    const std::string trace = (folder / "trace.jsonl").string();
    ASSERT_TRUE(Trace::Open(trace));
    {
        HeadlessHost host;
        host.LoadScene("MainMenu");
        host.Frames(2);
        for (Canvas* canvas : FindObjectsOfType<Canvas>()) EXPECT_EQ(canvas->textScale, 1);
        FindObjectOfType<SettingsPanelController>()->OpenSettings();
        GameObject* panel =
            SceneManager::GetActiveScene().FindRoot("Canvas")->FindChild("AssistsPanel");
        ASSERT_NE(panel, nullptr);
        panel->SetActive(true);
        host.Frames(2);
        auto* assists = panel->GetComponent<AssistsPanelController>();
        ASSERT_NE(assists, nullptr);
        ASSERT_EQ(assists->textSizeChips.size(), std::size(SavedPrefs::kTextSizes));
        for (std::size_t i = 0; i < assists->textSizeChips.size(); ++i) {
            const int size = SavedPrefs::kTextSizes[i];
            SCOPED_TRACE(size);
            assists->textSizeChips[i]->onClick.Invoke();
            EXPECT_EQ(SavedPrefs::TextSize(), size);
            for (Canvas* canvas : FindObjectsOfType<Canvas>())
                if (canvas->gameObject()->name != "KeyFocusRing")
                    EXPECT_FLOAT_EQ(canvas->textScale, size / 100.0f) << canvas->gameObject()->name;
            for (std::size_t j = 0; j < assists->textSizeChips.size(); ++j)
                EXPECT_EQ(assists->textSizeChips[j]->gameObject()->GetChild(0)->activeSelf(),
                          i == j);
        }
        // The next scene is made at the saved size.
        host.LoadScene("FreeMode");
        host.Frames(2);
        int canvases = 0;
        for (Canvas* canvas : FindObjectsOfType<Canvas>())
            if (canvas->gameObject()->name == "Canvas") {
                EXPECT_FLOAT_EQ(canvas->textScale, 2);
                ++canvases;
            }
        EXPECT_EQ(canvases, 1);
    }
    Trace::Close();
    std::ifstream in(trace);
    std::string line, sizes;
    while (std::getline(in, line))
        if (line.find("\"TextSize\"") != std::string::npos) {
            const auto at = line.find("\"value\":");
            ASSERT_NE(at, std::string::npos) << line;
            sizes += line.substr(at + 8, line.find_first_of(",}", at) - at - 8) + " ";
        }
    EXPECT_EQ(sizes, "100 125 150 200 ");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
