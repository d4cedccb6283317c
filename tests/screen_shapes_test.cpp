// The play scenes on every screen shape: phones from 9:16 to 9:21, a tablet, landscape
// monitors and a window resized from portrait to landscape, each with and without a notch.
// The jar, its floor, the dropper's candy, the HUD's bars and the pause and result panels
// must all be whole inside the safe area, and the HUD must leave the jar and the dropper
// uncovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frontend/main_menu_controller.h"
#include "frontend/ui_controller.h"
#include "merge/emitter_controller.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "rules/game_controller.h"
#include "scenes/all_scenes.h"
#include "scenes/play_scene.h"

namespace {

struct Shape {
    const char* name;
    int width, height;
    int resizedWidth = 0, resizedHeight = 0;  // the window changed to this after a second
};

const Shape kShapes[] = {
    {"9:16", 1080, 1920},    {"9:19.5", 1080, 2340},
    {"9:21", 1080, 2520},    {"3:4", 1536, 2048},
    {"16:9", 1920, 1080},    {"21:9", 2560, 1080},
    {"720x1280", 720, 1280}, {"540x960 window resized to 1600x900", 540, 960, 1600, 900},
};

// Pixels kept clear at the top and bottom, as a share of the height.
struct NotchShare {
    const char* name;
    float top, bottom;
};
const NotchShare kNotches[] = {{"no notch", 0, 0}, {"notch", 0.06f, 0.035f}};

Rect WorldRectOnScreen(const Camera& cam, Vector2 center, Vector2 size) {
    const Vector3 a = cam.WorldToScreenPoint({center.x - size.x / 2, center.y - size.y / 2, 0});
    const Vector3 b = cam.WorldToScreenPoint({center.x + size.x / 2, center.y + size.y / 2, 0});
    return Rect{a.x, a.y, b.x - a.x, b.y - a.y};
}

Rect SpriteOnScreen(const Camera& cam, const GameObject* o) {
    const SpriteRenderer* r = o->GetComponent<SpriteRenderer>();
    return WorldRectOnScreen(cam, o->transform.position().xy(), r->WorldSize());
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
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " +
           std::to_string(static_cast<int>(r.y)) + ") " +
           std::to_string(static_cast<int>(r.width)) + "x" +
           std::to_string(static_cast<int>(r.height));
}

// Every drawn element (a picture or a label) below an object that is shown.
std::vector<const GameObject*> DrawnBelow(const GameObject* root) {
    std::vector<const GameObject*> out;
    if (!root->activeSelf()) return out;
    if (root->GetComponent<Image>() || root->GetComponent<Text>()) out.push_back(root);
    for (const auto& child : root->children()) {
        const auto more = DrawnBelow(child.get());
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// parkedOffScreen: elements wholly off the screen (a sheet waiting below it to slide in)
// are not looked at.
void ExpectWholeInSafeArea(const GameObject* root, const Rect& safe, bool parkedOffScreen = false) {
    const Rect screen{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
    for (const GameObject* o : DrawnBelow(root)) {
        const Rect r = RectOf(o)->ScreenRect();
        if (parkedOffScreen && !Overlap(r, screen)) continue;
        EXPECT_TRUE(Inside(r, safe)) << o->name << " at " << Show(r) << " outside " << Show(safe);
    }
}

class ScreenShapesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { RegisterAllScenes(); }
    void TearDown() override { Screen::simulatedNotchTop = Screen::simulatedNotchBottom = 0; }
};

HeadlessHost::Options Sized(const Shape& shape) {
    HeadlessHost::Options o;
    o.width = shape.width;
    o.height = shape.height;
    return o;
}

// Opens the scene on the shape under the notch, lets it run for a while and resizes the
// window when the shape asks for it.
void Open(HeadlessHost& host, const char* scene, const Shape& shape, const NotchShare& notch,
          double seconds) {
    const int finalHeight = shape.resizedHeight ? shape.resizedHeight : shape.height;
    Screen::simulatedNotchTop = static_cast<int>(notch.top * finalHeight);
    Screen::simulatedNotchBottom = static_cast<int>(notch.bottom * finalHeight);
    host.LoadScene(scene);
    host.Seconds(seconds);
    if (shape.resizedWidth) {
        host.Resize(shape.resizedWidth, shape.resizedHeight);
        host.Frame();
    }
}

TEST_F(ScreenShapesTest, TheBoardAndTheHudAreWholeInTheSafeAreaOfEveryShape) {
    for (const char* scene : {"FreeMode", "TimeBased", "Levels"}) {
        for (const Shape& shape : kShapes) {
            for (const NotchShare& notch : kNotches) {
                SCOPED_TRACE(std::string(scene) + ", " + shape.name + ", " + notch.name);
                HeadlessHost host(Sized(shape));
                GameController::TargetName = "128";
                Open(host, scene, shape, notch, 1);
                const Camera& cam = *Camera::main();
                const Rect safe = Screen::safeArea();
                EmitterController* emitter = EmitterController::Instance.get();
                ASSERT_TRUE(emitter && emitter->CurrentCircle);

                const GameObject* jar = emitter->mainContainer.get();
                const Rect jarRect = SpriteOnScreen(cam, jar);
                EXPECT_TRUE(Inside(jarRect, safe)) << "jar " << Show(jarRect);
                // The floor as the player sees it: the top of the collider's slab (the rest
                // of its thickness is below the jar) across the jar's inside.
                const GameObject* floor = GameObject::Find("Floor");
                const float slab = floor->GetComponent<BoxCollider2D>()->size.y;
                const float seen = std::min(slab, 0.5f);
                const Vector2 floorSize{PlayLayout::kContainerWidth, seen};
                const Vector2 floorAt =
                    floor->transform.position().xy() + Vector2(0, (slab - seen) * 0.5f);
                const Rect floorRect = WorldRectOnScreen(cam, floorAt, floorSize);
                EXPECT_TRUE(Inside(floorRect, safe)) << "floor " << Show(floorRect);
                // The candy's disc, not its picture's transparent corners.
                const GameObject* held = emitter->CurrentCircle.get();
                const float d = held->GetComponent<CircleCollider2D>()->radius * 2 *
                                held->transform.lossyScale().x;
                const Rect candy = WorldRectOnScreen(cam, held->transform.position().xy(), {d, d});
                EXPECT_TRUE(Inside(candy, safe)) << "dropper's candy " << Show(candy);

                // The bars: whole, and clear of the jar's body and of the band the dropper's
                // candy moves in across the jar.
                const GameObject* bars = GameObject::Find("SafeArea");
                ASSERT_NE(bars, nullptr);
                ExpectWholeInSafeArea(bars, safe);
                const Rect body{jarRect.x, floorRect.y + floorRect.height, jarRect.width,
                                jarRect.y + jarRect.height - (floorRect.y + floorRect.height)};
                const Rect band{jarRect.x, candy.y, jarRect.width, candy.height};
                for (const GameObject* e : DrawnBelow(bars)) {
                    const Rect r = RectOf(e)->ScreenRect();
                    EXPECT_FALSE(Overlap(r, body)) << e->name << " covers the jar at " << Show(r);
                    EXPECT_FALSE(Overlap(r, band)) << e->name << " at " << Show(r)
                                                   << " is in the dropper's band " << Show(band);
                }

                // The pause panel, then the mode's result panel as the end of the game shows it.
                GameController* game = GameController::Instance.get();
                game->PauseGame();
                host.Seconds(0.5);
                ASSERT_TRUE(game->pausePanel && game->pausePanel->activeSelf());
                ExpectWholeInSafeArea(game->pausePanel->FindChild("Card"), safe);
                game->ResumeGame();
                game->BoxIsFilled();
                host.Seconds(0.5);  // the card has slid in
                UIController* ui = game->uiController.get();
                const Ref<GameObject> panel = std::string(scene) == "FreeMode" ? ui->gameFailPanel
                                              : std::string(scene) == "Levels"
                                                  ? ui->levelsGameFailPanel
                                                  : ui->timeBasedGameFailPanel;
                ASSERT_TRUE(panel && panel->activeSelf());
                ExpectWholeInSafeArea(panel->FindChild("Card"), safe);
            }
        }
    }
}

// The screens around the games: whatever they lay out in their safe-area rectangle is whole
// in the safe area, and their background covers it.
TEST_F(ScreenShapesTest, TheFrontScenesKeepTheirContentInTheSafeArea) {
    for (const char* scene : {"Loading", "MainMenu"}) {
        for (const Shape& shape : kShapes) {
            for (const NotchShare& notch : kNotches) {
                SCOPED_TRACE(std::string(scene) + ", " + shape.name + ", " + notch.name);
                HeadlessHost host(Sized(shape));
                Open(host, scene, shape, notch, 0.2);
                ASSERT_EQ(SceneManager::ActiveSceneName(), scene);
                const Rect safe = Screen::safeArea();
                const GameObject* content = GameObject::Find("SafeArea");
                ASSERT_NE(content, nullptr);
                ASSERT_FALSE(DrawnBelow(content).empty());
                ExpectWholeInSafeArea(content, safe, true);

                const GameObject* background = GameObject::Find("Background");
                if (!background) background = GameObject::Find("BG");  // the menu's backdrop
                ASSERT_NE(background, nullptr);
                const Rect covered = background->GetComponent<SpriteRenderer>()
                                         ? SpriteOnScreen(*Camera::main(), background)
                                         : RectOf(background)->ScreenRect();
                EXPECT_TRUE(Inside(safe, covered)) << "background " << Show(covered);

                // The menu's sheets, once slid in.
                if (auto* menu = FindObjectOfType<MainMenuController>()) {
                    for (auto show : {&MainMenuController::ShowAllLevels,
                                      &MainMenuController::ShowAllCandies}) {
                        (menu->*show)();
                        host.Seconds(1);
                        ExpectWholeInSafeArea(content, safe, true);
                        menu->HideOpenPanel();
                        host.Seconds(1);
                    }
                }
            }
        }
    }
}

// A phone on its side (844x390 CSS pixels at scale 3, the notch at the left and right, the
// home bar below): the HUD stands beside the jar, every piece of it inside the safe area the
// insets leave and clear of the jar's column; the jar is larger than with the bars above and
// below it, and every text of the HUD draws at least as large as on the same phone held up.
TEST_F(ScreenShapesTest, APhoneOnItsSideHasItsHudBesideALargerJar) {
    struct Held {
        const char* name;
        int width, height;
        ScreenInsets insets;
    };
    const Held upright{"held up", 1170, 2532, {141, 102, 0, 0}};
    const Held side{"on its side", 2532, 1170, {0, 63, 141, 141}};
    struct Seen {
        Rect safe, jar;
        std::map<std::string, float> textPixels;  // by path: the em size on the screen
        std::vector<std::pair<std::string, Rect>> drawn;
    };
    // Keeps the insets from leaking into the next test, however this one ends.
    struct Insets {
        explicit Insets(ScreenInsets i) { Screen::deviceInsets = i; }
        ~Insets() { Screen::deviceInsets = {}; }
    };
    const auto look = [](const char* scene, const Held& held) {
        HeadlessHost::Options o;
        o.width = held.width;
        o.height = held.height;
        HeadlessHost host(o);
        const Insets insets(held.insets);
        host.LoadScene(scene);
        host.Seconds(1);
        Seen seen;
        seen.safe = Screen::safeArea();
        EXPECT_EQ(seen.safe.x, static_cast<float>(held.insets.left));
        EXPECT_EQ(seen.safe.y, static_cast<float>(held.insets.bottom));
        EXPECT_EQ(seen.safe.x + seen.safe.width,
                  static_cast<float>(held.width - held.insets.right));
        EXPECT_EQ(seen.safe.y + seen.safe.height,
                  static_cast<float>(held.height - held.insets.top));
        EmitterController* emitter = EmitterController::Instance.get();
        EXPECT_TRUE(emitter && emitter->mainContainer);
        const GameObject* bars = GameObject::Find("SafeArea");
        EXPECT_NE(bars, nullptr);
        if (!emitter || !emitter->mainContainer || !bars) return seen;
        seen.jar = SpriteOnScreen(*Camera::main(), emitter->mainContainer.get());
        EXPECT_TRUE(Inside(seen.jar, seen.safe)) << "jar " << Show(seen.jar);
        ExpectWholeInSafeArea(bars, seen.safe);
        for (const GameObject* e : DrawnBelow(bars)) {
            seen.drawn.emplace_back(e->name, RectOf(e)->ScreenRect());
            if (const Text* t = e->GetComponent<Text>()) {
                std::string path = e->name;
                for (const GameObject* p = e->parent(); p && p != bars; p = p->parent())
                    path = p->name + "/" + path;
                seen.textPixels[path] = t->fontSize * RectOf(e)->ComputePlacement().scale.y;
            }
        }
        return seen;
    };
    for (const char* scene : {"FreeMode", "TimeBased", "Levels"}) {
        SCOPED_TRACE(scene);
        const Seen up = look(scene, upright);
        const Seen turned = look(scene, side);
        ASSERT_FALSE(turned.textPixels.empty());
        // Beside: nothing of the HUD over the jar's column, from the safe area's top to its
        // bottom.
        const Rect column{turned.jar.x, turned.safe.y, turned.jar.width, turned.safe.height};
        for (const auto& [name, r] : turned.drawn)
            EXPECT_FALSE(Overlap(r, column)) << name << " at " << Show(r) << " over the jar";
        // The jar as tall as the safe area lets it be: 6 of the 9.4 units the camera frames.
        EXPECT_GE(turned.jar.width, 0.62f * turned.safe.height) << Show(turned.jar);
        for (const auto& [path, pixels] : turned.textPixels) {
            const auto upright = up.textPixels.find(path);
            if (upright == up.textPixels.end()) continue;
            EXPECT_GE(pixels, 0.95f * upright->second) << path << " drawn smaller on its side";
        }
    }
}

}  // namespace
