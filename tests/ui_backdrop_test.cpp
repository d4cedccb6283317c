// A backdrop canvas behind the world: drawn before the world's sprites, and a press on it
// goes to a world 3D collider in front of it, while the canvases over the world keep theirs.
#include <gtest/gtest.h>

#include <string>

#include "platform/camera.h"
#include "platform/draw_list.h"
#include "platform/headless/headless_host.h"
#include "platform/input.h"
#include "platform/physics3d.h"
#include "platform/scene.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

// Counts the frames in which world code saw a press.
class WorldPresses : public Component {
  public:
    int presses = 0;
    // The call is true only in the frame the button goes down, so a tap that reaches the world
    // adds one, however long it is held. A tap taken by a canvas adds nothing.
    void Update() override { presses += Input::GetMouseButtonDown(0); }
};

// The pointers belong to the scene and stay null until LoadScene runs the builder that fills them.
struct Layout {
    SpriteRenderer* decoration = nullptr;
    Image* backdrop = nullptr;
    Image* card = nullptr;
    WorldPresses* world = nullptr;
    int backdropClicks = 0, cardClicks = 0;
};

// The canvas object holds the order and the side of the world it is on; the image is a child with
// its own place and size in pixels, measured from the centre. The image is returned so that the
// caller can put a button on it.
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

TEST(UiBackdropTest, ABackdropDrawsUnderTheWorldAndLeavesItsCollidersTheirPresses) {
    HeadlessHost host;  // 1080 × 1920
    Layout l;
    SceneManager::RegisterScene("UiBackdropTest", [&l](Scene&) {
        GameObject* cam = GameObject::Create("Camera");
        cam->transform.localPosition = {0, 0, -10};
        // The camera shows twice this size in height: 1920 / 10 = 192 pixels.
        cam->AddComponent<Camera>()->orthographicSize = 5;  // 192 px a unit
        l.world = cam->AddComponent<WorldPresses>();
        // The front canvas is made first: the backdrop still draws first.
        l.card = CanvasWithImage("Front", 5, false, {0, -600}, {600, 200});
        l.card->gameObject()->AddComponent<Button>()->onClick.AddListener([&l] { ++l.cardClicks; });
        // Its order, 10, is above the front canvas's 5, so only the behind-world flag can put it
        // first. It fills the screen, so a press that nothing else takes lands on it.
        l.backdrop = CanvasWithImage("Backdrop", 10, true, {0, 0}, {1080, 1920});
        l.backdrop->gameObject()->AddComponent<Button>()->onClick.AddListener(
            [&l] { ++l.backdropClicks; });
        GameObject* candy = GameObject::Create("Decoration");
        candy->transform.localPosition = {0, 2, 0};
        l.decoration = candy->AddComponent<SpriteRenderer>();
        l.decoration->sprite = Sprite::FromResource("c", "art/candies/classic/2.svg", {1, 1});
        candy->AddComponent<SphereCollider>()->radius = 0.5f;
        // A second collider under the front card.
        GameObject* hidden = GameObject::Create("UnderTheCard");
        // 600 pixels down is 3.125 units, the centre of the card. The box of 1 by 0.5 units is 192
        // by 96 pixels, wholly inside the card's 600 by 200.
        hidden->transform.localPosition = {0, -600.0f / 192, 0};
        hidden->AddComponent<BoxCollider>()->size = {1, 0.5f, 0};
    });
    host.LoadScene("UiBackdropTest");
    host.Frame();

    DrawList list;
    list.Build();
    // Three items, because the object under the card has a collider but nothing to draw.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].source, l.backdrop);
    EXPECT_EQ(list.items[1].source, l.decoration);
    EXPECT_EQ(list.items[2].source, l.card);

    struct Case {
        const char* what;
        Vector2 world;
        int worldPresses, backdropClicks, cardClicks;
    };
    // The first point is about 0.22 units from the decoration's centre, inside its radius of 0.5;
    // the second is 1.5 units away and misses it. The third hits both card and collider, and the
    // card must win.
    for (const Case& c : {Case{"the decoration", {0.2f, 2.1f}, 1, 0, 0},
                          Case{"the backdrop beside it", {1.5f, 2}, 0, 1, 0},
                          Case{"the card over a collider", {0, -600.0f / 192}, 0, 0, 1}}) {
        SCOPED_TRACE(c.what);
        // The counters run on through the scene's life, so each case starts them from zero.
        l.world->presses = l.backdropClicks = l.cardClicks = 0;
        host.TapWorld(c.world);
        EXPECT_EQ(l.world->presses, c.worldPresses);
        EXPECT_EQ(l.backdropClicks, c.backdropClicks);
        EXPECT_EQ(l.cardClicks, c.cardClicks);
    }
}

}  // namespace
