// The text and interface size setting: every panel of every scene at 200 % on a phone held
// upright, the same phone turned, a desktop window, a portrait window and a small landscape
// one. What is drawn must still be whole: every label fits its rectangle at the size it is
// drawn, and every label and every control a tap or a key can reach is whole on the screen
// (at one scroll step or another of a panel taller than the screen), no two controls
// overlap, and the labels really are asked for at twice their size. Choosing a size on
// the assists panel saves it and redraws the open screen at once.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "frontend/assists_panel_controller.h"
#include "frontend/panel_growth.h"
#include "frontend/settings_panel_controller.h"
#include "localization/localization_manager.h"
#include "platform/base/trace.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/font_library.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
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
// A portrait and a small landscape window too.
const Shape kShapes[] = {{"phone upright", 1170, 2532},
                         {"phone turned", 2532, 1170},
                         {"desktop", 1920, 1080},
                         {"portrait", 540, 960},
                         {"small landscape", 960, 540}};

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

// A rectangle a pixel smaller on every side: controls that only touch do not overlap.
Rect Shrunk(const Rect& r) {
    return {r.x + 1, r.y + 1, r.width - 2, r.height - 2};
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

// The growth its label's panel card is drawn at (1 outside a grown card).
float GrownBy(const GameObject* o) {
    float grown = 1;
    for (; o; o = o->parent())
        if (const SizeScope* scope = o->GetComponent<SizeScope>()) grown *= scope->grownBy;
    return grown;
}

// Two controls overlap unless one holds the other.
bool Nested(const GameObject* a, const GameObject* b) {
    for (const GameObject* o = a; o; o = o->parent())
        if (o == b) return true;
    for (const GameObject* o = b; o; o = o->parent())
        if (o == a) return true;
    return false;
}

// The rectangle a label's lines take inside its box at the size they are drawn.
Rect InkOf(FontLibrary& fonts, const DrawItem& item, const TextStyle& style) {
    int w = 0, h = 0;
    fonts.Measure(item.text, style, item.wrap ? static_cast<int>(item.dest.width) : 0, &w, &h);
    const int a = static_cast<int>(item.alignment);
    const float across = (a % 3) * 0.5f, up = 1 - (a / 3) * 0.5f;
    // A line's box holds the font's room above and below its letters: a tenth of the size
    // on each side is left out, so lines that sit close under a picture do not count.
    const float leading = 0.1f * style.pixelSize;
    return {item.dest.x + (item.dest.width - w) * across,
            item.dest.y + (item.dest.height - h) * up + leading, static_cast<float>(w),
            std::max(0.0f, h - 2 * leading)};
}

// Inside a control, no label's text runs into an icon or picture drawn within the control
// (a badge or a mark on its edge may stand over its caption's box by design).
void ExpectTextClearOfIcons(const Selectable* control, const std::map<const Text*, Rect>& inked) {
    const Rect box = control->GetComponent<RectTransform>()->ScreenRect();
    std::vector<const Image*> icons;
    for (const Image* image : control->gameObject()->GetComponentsInChildren<Image>()) {
        const GameObject* o = image->gameObject();
        if (o == control->gameObject() || !o->children().empty()) continue;
        const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
        if (Inside(r, box)) icons.push_back(image);
    }
    for (const Text* label : control->gameObject()->GetComponentsInChildren<Text>()) {
        const auto at = inked.find(label);
        if (at == inked.end()) continue;
        for (const Image* icon : icons) {
            const Rect r = icon->GetComponent<RectTransform>()->ScreenRect();
            if (Inside(at->second, r)) continue;  // a number written on its candy
            EXPECT_FALSE(Overlap(Shrunk(Shrunk(at->second)), Shrunk(r)))
                << PathOf(label->gameObject()) << " \"" << label->text << "\" drawn at "
                << Show(at->second) << " runs into " << PathOf(icon->gameObject()) << " at "
                << Show(r);
        }
    }
}

// Runs look() with every scrollable view at its top, then a page further down each time
// until every view has shown its bottom.
void AtEveryScrollStep(const std::function<void()>& look) {
    std::vector<ScrollView*> views;
    for (ScrollView* v : FindObjectsOfType<ScrollView>())
        if (v->Scrollable()) views.push_back(v);
    for (ScrollView* v : views) v->ScrollToTop();
    for (int step = 0; step < 40; ++step) {
        look();
        bool moved = false;
        for (ScrollView* v : views) {
            const Rect before = v->content->ScreenRect();
            v->ScrollBy(0.8f * v->VisibleRect().height);
            moved = moved || std::fabs(v->content->ScreenRect().y - before.y) > 0.5f;
        }
        if (!moved) return;
    }
    ADD_FAILURE() << "a view did not reach its bottom in 40 pages";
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
                    // World texts (the candies' numbers) keep to the board's scale.
                    std::set<const void*> uiLabels;
                    for (const Text* t : FindObjectsOfType<Text>()) uiLabels.insert(t);
                    // What must be seen whole at one scroll step or another, and what was.
                    std::map<const void*, std::string> labelsDrawn, controlsReached;
                    std::set<const void*> labelsWhole, controlsWhole;
                    int labels = 0, doubled = 0;
                    // Where each label's text is drawn (its lines, not its whole box).
                    std::map<const Text*, Rect> inked;
                    AtEveryScrollStep([&] {
                        DrawList list;
                        list.Build();
                        for (const DrawItem& item : list.items) {
                            if (item.kind != DrawItem::Kind::Text || !Overlap(item.dest, screen) ||
                                !uiLabels.count(item.source))
                                continue;
                            const auto* label = static_cast<const Text*>(item.source);
                            const RectTransform* rt = label->GetComponent<RectTransform>();
                            // Its own size at 100 %: a grown card draws it larger already.
                            const float own = label->fontSize *
                                              std::fabs(rt->ComputePlacement().scale.y) /
                                              GrownBy(label->gameObject());
                            ++labels;
                            // The house ad is the network's content and keeps its own size.
                            const Canvas* canvas = rt->canvas();
                            if (canvas && canvas->textScale == 2) {
                                EXPECT_NEAR(item.pixelSize, 2 * own, 0.01f)
                                    << PathOf(label->gameObject());
                                ++doubled;
                            }
                            bool fits = false;
                            TextStyle style = StyleOf(item);
                            style.pixelSize = fonts.FittedPixelSize(
                                item.text, style, static_cast<int>(item.dest.width),
                                static_cast<int>(item.dest.height), &fits);
                            inked[label] = InkOf(fonts, item, style);
                            EXPECT_TRUE(fits) << PathOf(label->gameObject()) << " \"" << item.text
                                              << "\" in " << Show(item.dest);
                            labelsDrawn[label] =
                                PathOf(label->gameObject()) + " at " + Show(item.dest);
                            if (Inside(item.dest, screen)) labelsWhole.insert(label);
                        }
                        // Every control a tap or a key can reach lies in the screen, or in
                        // the scroll area it is brought into; no two overlap.
                        const std::vector<Selectable*> reachable =
                            KeyNavigation::ReachableControls();
                        for (std::size_t i = 0; i < reachable.size(); ++i) {
                            const GameObject* o = reachable[i]->gameObject();
                            const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
                            ExpectTextClearOfIcons(reachable[i], inked);
                            controlsReached[o] = PathOf(o) + " at " + Show(r);
                            if (Inside(r, screen)) controlsWhole.insert(o);
                            for (std::size_t j = i + 1; j < reachable.size(); ++j) {
                                const GameObject* p = reachable[j]->gameObject();
                                const Rect q = p->GetComponent<RectTransform>()->ScreenRect();
                                EXPECT_TRUE(Nested(o, p) || !Overlap(Shrunk(r), Shrunk(q)))
                                    << PathOf(o) << " at " << Show(r) << " overlaps " << PathOf(p)
                                    << " at " << Show(q);
                            }
                        }
                    });
                    EXPECT_GT(labels, 0);
                    if (shot.file.rfind("ad_", 0) != 0) {
                        EXPECT_GT(doubled, 0);
                    }
                    for (const auto& [label, where] : labelsDrawn)
                        EXPECT_TRUE(labelsWhole.count(label)) << where << " is never whole";
                    for (const auto& [control, where] : controlsReached)
                        EXPECT_TRUE(controlsWhole.count(control))
                            << where << " is never on the screen";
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
                if (canvas->gameObject()->name != "KeyFocusRing") {
                    EXPECT_FLOAT_EQ(canvas->textScale, size / 100.0f) << canvas->gameObject()->name;
                }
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

// The menu's buttons in every language at 200 % in a portrait window, on the phone and in
// a small landscape window: no caption runs into its button's icon or candy (the daily
// game's long captions reached under its candy).
TEST(TextSizeTest, NoMenuCaptionRunsIntoItsIconInAnyLanguage) {
    RegisterAllScenes();
    RegisterGalleryScene();
    FontLibrary& fonts = FontLibrary::Get();
    SceneShot menu;
    for (const SceneShot& shot : EveryScreenShot())
        if (shot.file == "menu.png") menu = shot;
    ASSERT_EQ(menu.file, "menu.png");
    const Shape shapes[] = {{"portrait", 540, 960}, {"phone", 1170, 2532}, {"landscape", 960, 540}};
    const auto& languages = LocalizationManager::LanguageCodes;
    for (std::size_t index = 0; index < languages.size(); ++index) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(languages[index].name + ", " + shape.name);
            LookAtSceneShot(
                menu, shape.width, shape.height,
                [&] {
                    DrawList list;
                    list.Build();
                    std::set<const void*> uiLabels;
                    for (const Text* t : FindObjectsOfType<Text>()) uiLabels.insert(t);
                    std::map<const Text*, Rect> inked;
                    for (const DrawItem& item : list.items) {
                        if (item.kind != DrawItem::Kind::Text || !uiLabels.count(item.source))
                            continue;
                        TextStyle style = StyleOf(item);
                        style.pixelSize = fonts.FittedPixelSize(item.text, style,
                                                                static_cast<int>(item.dest.width),
                                                                static_cast<int>(item.dest.height));
                        inked[static_cast<const Text*>(item.source)] = InkOf(fonts, item, style);
                    }
                    const std::vector<Selectable*> reachable = KeyNavigation::ReachableControls();
                    EXPECT_GT(reachable.size(), 5u);
                    for (const Selectable* control : reachable)
                        ExpectTextClearOfIcons(control, inked);
                },
                languages[index].name, static_cast<int>(index), 200);
        }
    }
}

// The cards grow with the size: upright, too narrow for the assists card at twice its
// size, its rows put their chips and switches under their captions; across, it has the
// width and keeps its rows. Back at 100 %, every rectangle of every card is where the
// layout made it.
TEST(TextSizeTest, ACardGrowsWithTheSizeReflowsWhereItMustAndComesBackExactly) {
    RegisterAllScenes();
    struct Case {
        const char* name;
        int width, height;
        bool narrower;
    };
    const Case cases[] = {{"upright", 1080, 1920, true}, {"across", 1920, 1080, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost::Options options;
        options.width = c.width;
        options.height = c.height;
        HeadlessHost host(options);
        host.LoadScene("MainMenu");
        host.Frames(2);
        FindObjectOfType<SettingsPanelController>()->OpenSettings();
        GameObject* panel =
            SceneManager::GetActiveScene().FindRoot("Canvas")->FindChild("AssistsPanel");
        ASSERT_NE(panel, nullptr);
        panel->SetActive(true);
        host.Frames(30);
        struct Placed {
            RectTransform* rt;
            Vector2 anchored, size;
            Vector3 scale;
        };
        std::vector<Placed> made;
        for (RectTransform* rt : FindObjectsOfType<RectTransform>())
            made.push_back({rt, rt->anchoredPosition, rt->sizeDelta, rt->transform().localScale});
        auto* assists = panel->GetComponent<AssistsPanelController>();
        auto* growth = panel->GetComponent<PanelGrowth>();
        ASSERT_NE(growth, nullptr);
        EXPECT_EQ(growth->grownBy(), 1);

        assists->textSizeChips.back()->onClick.Invoke();  // 200 %
        host.Frames(30);
        EXPECT_FLOAT_EQ(growth->grownBy(), 2);
        GameObject* card = panel->FindChild("Card");
        const GameObject* clock = card->FindChild("ClockRow");
        const float captionY = RectOf(clock->FindChild("Caption"))->ScreenCenter().y;
        const float chipY = RectOf(clock->FindChild("Clock_normal"))->ScreenCenter().y;
        if (c.narrower) {
            EXPECT_LT(growth->layoutWidth(), 960);
            EXPECT_LT(chipY, captionY - 50) << "the chips go under the caption";
        } else {
            EXPECT_FLOAT_EQ(growth->layoutWidth(), 960);
            EXPECT_NEAR(chipY, captionY, 1) << "the chips stay beside the caption";
        }
        // Every chip and switch is drawn inside the card, twice its size.
        const Rect cardRect = RectOf(card)->ScreenRect();
        for (Selectable* control : card->GetComponentsInChildren<Selectable>()) {
            const Rect r = control->GetComponent<RectTransform>()->ScreenRect();
            EXPECT_TRUE(r.x >= cardRect.x && r.x + r.width <= cardRect.x + cardRect.width)
                << PathOf(control->gameObject()) << " at " << Show(r);
        }
        const Rect chip = RectOf(clock->FindChild("Clock_normal"))->ScreenRect();
        const float unit = RectOf(panel)->ComputePlacement().scale.y;
        EXPECT_NEAR(chip.width, 2 * 150 * unit, 1);

        assists->textSizeChips.front()->onClick.Invoke();  // back to 100 %
        host.Frames(30);
        EXPECT_EQ(growth->grownBy(), 1);
        for (const Placed& p : made) {
            SCOPED_TRACE(PathOf(p.rt->gameObject()));
            EXPECT_EQ(p.rt->anchoredPosition, p.anchored);
            EXPECT_EQ(p.rt->sizeDelta, p.size);
            EXPECT_EQ(p.rt->transform().localScale, p.scale);
        }
    }
}

}  // namespace
