// World decorations among the UI: a backdrop canvas behind the world is drawn before the
// world's sprites and leaves a press to a world 3D collider in front of it (the canvases over
// the world keep theirs); a world object that follows a UI rectangle covers it on every
// screen shape; and the main menu's title candy, such a decoration, answers its taps.
#include <gtest/gtest.h>

#include <string>

#include "frontend/main_menu_controller.h"
#include "platform/base/log.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/draw_list.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/follow_rect.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/main_menu_scene.h"

namespace {

// Counts the frames in which world code saw a press.
class WorldPresses : public Component {
  public:
    int presses = 0;
    // Adds 1 in a frame where the press reaches world code. When the UI takes the press, Input
    // does not report it here and the count stays at 0.
    void Update() override { presses += Input::GetMouseButtonDown(0); }
};

// Carries what the scene's builder makes out to the test. The components belong to the scene, so
// the pointers are good only while it is loaded; the click counts are raised by the buttons'
// listeners.
struct Layout {
    SpriteRenderer* decoration = nullptr;
    Image* backdrop = nullptr;
    Image* card = nullptr;
    WorldPresses* world = nullptr;
    int backdropClicks = 0, cardClicks = 0;
};

// Makes a root canvas with one image of that size, placed at an offset from the canvas's centre.
// It returns the image so that the caller can put a Button on the same object.
Image* CanvasWithImage(const std::string& name, int order, bool behind, Vector2 at, Vector2 size) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = order;
    canvas->behindWorld = behind;
    GameObject* child = GameObject::Create("Image", o);
    auto* rt = child->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(at);
    return child->AddComponent<Image>();
}

TEST(WorldDecorationTest, ABackdropDrawsUnderTheWorldAndLeavesItsCollidersTheirPresses) {
    HeadlessHost host;  // 1080 × 1920
    Layout l;
    SceneManager::RegisterScene("WorldDecorationTest", [&l](Scene&) {
        GameObject* cam = GameObject::Create("Camera");
        cam->transform.localPosition = {0, 0, -10};
        cam->AddComponent<Camera>()->orthographicSize = 5;  // 192 px a unit
        l.world = cam->AddComponent<WorldPresses>();
        // The front canvas is made first: the backdrop still draws first.
        l.card = CanvasWithImage("Front", 5, false, {0, -600}, {600, 200});
        l.card->gameObject()->AddComponent<Button>()->onClick.AddListener([&l] { ++l.cardClicks; });
        // Its sorting order, 10, is above the front canvas's 5, and it still has to be drawn
        // first: behindWorld outranks sortingOrder.
        l.backdrop = CanvasWithImage("Backdrop", 10, true, {0, 0}, {1080, 1920});
        auto* catcher = l.backdrop->gameObject()->AddComponent<Button>();
        catcher->onClick.AddListener([&l] { ++l.backdropClicks; });
        catcher->interactable = false;  // idle until a panel is out, as the menu's is
        GameObject* candy = GameObject::Create("Decoration");
        candy->transform.localPosition = {0, 2, 0};
        l.decoration = candy->AddComponent<SpriteRenderer>();
        l.decoration->sprite = Sprite::FromResource("c", "art/candies/classic/2.svg", {1, 1});
        // The cases' point {0.2, 2.1} is about 0.22 units from the centre {0, 2}, inside the
        // radius; {1.5, 2} is 1.5 units away, outside it.
        candy->AddComponent<SphereCollider>()->radius = 0.5f;
        // A second collider under the front card.
        GameObject* hidden = GameObject::Create("UnderTheCard");
        // 600 px / 192 px a unit = 3.125 units below the middle, which is just where the front
        // card's centre lies.
        hidden->transform.localPosition = {0, -600.0f / 192, 0};
        // 1 × 0.5 units are 192 × 96 px, so the 600 × 200 card covers the collider completely.
        hidden->AddComponent<BoxCollider>()->size = {1, 0.5f, 0};
    });
    host.LoadScene("WorldDecorationTest");
    host.Frame();

    DrawList list;
    list.Build();
    // Three, because the object under the card has a collider but nothing to draw. The indexes
    // below need the count to be right, hence the ASSERT.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].source, l.backdrop);
    EXPECT_EQ(list.items[1].source, l.decoration);
    EXPECT_EQ(list.items[2].source, l.card);

    struct Case {
        const char* what;
        bool catcherLive;
        Vector2 world;
        int worldPresses, backdropClicks, cardClicks;
    };
    // With the catcher idle, a press goes through to the world only where a collider is hit;
    // beside it the backdrop still keeps the press, though nothing is clicked. Once the catcher is
    // live it takes both presses, even the one on the decoration. The front card wins over the
    // collider beneath it.
    for (const Case& c : {Case{"the decoration", false, {0.2f, 2.1f}, 1, 0, 0},
                          Case{"the idle backdrop beside it", false, {1.5f, 2}, 0, 0, 0},
                          Case{"the card over a collider", false, {0, -600.0f / 192}, 0, 0, 1},
                          Case{"the decoration, the backdrop live", true, {0.2f, 2.1f}, 0, 1, 0},
                          Case{"the live backdrop beside it", true, {1.5f, 2}, 0, 1, 0}}) {
        SCOPED_TRACE(c.what);
        // The scene is shared by all the cases, so the counts start again from zero for each.
        l.world->presses = l.backdropClicks = l.cardClicks = 0;
        l.backdrop->GetComponent<Button>()->interactable = c.catcherLive;
        host.TapWorld(c.world);
        EXPECT_EQ(l.world->presses, c.worldPresses);
        EXPECT_EQ(l.backdropClicks, c.backdropClicks);
        EXPECT_EQ(l.cardClicks, c.cardClicks);
    }
}

HeadlessHost::Options Sized(int w, int h) {
    HeadlessHost::Options o;
    o.width = w;
    o.height = h;
    return o;
}

TEST(WorldDecorationTest, AWorldObjectFollowingARectCoversItOnEveryShape) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{720, 1600}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HeadlessHost host(Sized(w, h));
        RectTransform* place = nullptr;
        SpriteRenderer* picture = nullptr;
        SceneManager::RegisterScene("FollowRectTest", [&](Scene&) {
            GameObject* cam = GameObject::Create("Camera");
            // The camera stands off the origin on purpose: a follower that took the world's origin
            // for the middle of the screen would miss the rectangle.
            cam->transform.localPosition = {1, -2, -10};
            cam->AddComponent<Camera>()->orthographicSize = 4;
            GameObject* canvas = GameObject::Create("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            GameObject* slot = GameObject::Create("Slot", canvas);
            place = slot->AddComponent<RectTransform>();
            place->anchorMin = place->anchorMax = {0.5f, 1};  // from the top, as a title is
            place->sizeDelta = {240, 240};
            // From the middle of the top edge: 260 to the right and 470 down, so the target moves
            // on screen when the height changes.
            place->SetAnchoredPosition({260, -470});
            GameObject* candy = GameObject::Create("Candy");
            // The depth of 2 must survive the following, which may change the position across the
            // screen but not z; the check below reads it back.
            candy->transform.localPosition = {0, 0, 2};
            picture = candy->AddComponent<SpriteRenderer>();
            picture->sprite = Sprite::FromResource("c", "art/candies/classic/256.svg", {2, 2});
            candy->AddComponent<FollowRect>()->target = place;
        });
        host.LoadScene("FollowRectTest");
        host.Frame();
        // The first pass checks the shape as it was built, the second the same scene after the
        // screen was turned.
        for (int pass = 0; pass < 2; ++pass) {
            const Camera& cam = *Camera::main();
            const Rect r = place->ScreenRect();
            // The camera shows 2 × 4 = 8 units of height, so 1920 px give 240 px a unit and 1080
            // px give 135. Multiplying by that turns the picture's world size into pixels, to
            // compare with the rectangle.
            const Vector2 size =
                picture->WorldSize() * (Screen::height / (2 * cam.orthographicSize));
            const Vector3 at = cam.WorldToScreenPoint(picture->transform().position());
            EXPECT_NEAR(at.x, r.x + r.width / 2, 0.5f);
            EXPECT_NEAR(at.y, r.y + r.height / 2, 0.5f);
            EXPECT_NEAR(size.y, r.height, 0.5f);
            EXPECT_FLOAT_EQ(picture->transform().position().z, 2) << "it keeps its depth";
            host.Resize(h, w);  // turned: the rectangle moves, the candy follows next frame
            host.Frame();
        }
    }
}

class MenuDecorationTest : public ::testing::Test {
  protected:
    // Registered once for the suite; each host in the test then loads the scene by its name.
    static void SetUpTestSuite() { RegisterMainMenuScene(); }
};

TEST_F(MenuDecorationTest, TheTitleCandyAnswersATapThatNothingCovers) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1920, 1080}, std::pair{1080, 2520}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HeadlessHost host(Sized(w, h));
        host.LoadScene("MainMenu");
        host.Frame();
        GameObject* canvas = Engine::Get().ActiveScene().FindRoot("Canvas");
        const GameObject* candy = GameObject::Find("TitleCandy");
        ASSERT_NE(candy, nullptr);
        const Camera& cam = *Camera::main();
        // The candy lives in the world, so its place on screen comes through the camera, while the
        // title and the other candy are UI and know their own rectangles.
        const Vector2 onCandy = cam.WorldToScreenPoint(candy->transform.position()).xy();
        struct Case {
            const char* what;
            Vector2 screen;
            // How many log lines the tap should bring. The candy's answer is seen only through the
            // log, so changing that message means changing this test.
            int lines;
        };
        const Vector2 onTitle = RectOf(canvas->FindPath("SafeArea/Title"))->ScreenCenter();
        const Vector2 onOtherCandy =
            RectOf(canvas->FindPath("SafeArea/Logo")->GetChild(0))->ScreenCenter();
        for (const Case& c : {Case{"the title candy", onCandy, 1}, Case{"the title", onTitle, 0},
                              Case{"another candy of the pile", onOtherCandy, 0}}) {
            SCOPED_TRACE(c.what);
            // Cleared for each case, so that an earlier tap's line is not counted again.
            Log::ClearCapture();
            host.Press(c.screen);
            // The press and the release each need a frame of their own, or the engine would not
            // see the button go down before it comes up.
            host.Frame();
            host.Release();
            host.Frame();
            EXPECT_EQ(Log::Count("Custom Button Clicked!"), c.lines);
        }
        // With the level sheet out, the sheet or the backdrop around it takes the tap.
        FindObjectOfType<MainMenuController>()->ShowAllLevels();
        // Gives the sheet time to come out before the tap.
        host.Seconds(1);
        Log::ClearCapture();
        // The very point that brought one line in the first case must now bring none.
        host.Press(onCandy);
        host.Frame();
        host.Release();
        host.Frame();
        EXPECT_EQ(Log::Count("Custom Button Clicked!"), 0);
    }
}

}  // namespace
