// Fitting the board to the screen: the camera's zoom (the width fit, the height fit on
// wide screens, the safe area's middle), the background stretched over the safe area and
// refitted after a change, the UI rectangle fitted once, the background's colour and the
// tap on a world decoration.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "merge/back_ground.h"
#include "merge/custom_button.h"
#include "merge/initializor.h"
#include "merge/safe_area_handler.h"
#include "merge/safe_area_sprite.h"
#include "platform/base/log.h"
#include "platform/base/time.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

// Tests that pass no seed all run with seed 1; the background colour test varies it to get
// different draws.
HeadlessHost::Options Sized(int w, int h, std::uint64_t seed = 1) {
    HeadlessHost::Options o;
    o.width = w;
    o.height = h;
    o.seed = seed;
    return o;
}

// Keeps a simulated notch from leaking into the next test.
struct Notch {
    // Both values are pixels of the screen's height, so the same notch covers a larger share once
    // the window is turned to landscape.
    Notch(int top, int bottom) {
        Screen::simulatedNotchTop = top;
        Screen::simulatedNotchBottom = bottom;
    }
    // Writes zeros rather than the values found on entry, so it also clears what a test assigned
    // to the two statics directly. Because it runs on scope exit, an early return from a test
    // still resets them. Two nested notches would not work: the inner one would wipe the outer.
    ~Notch() { Screen::simulatedNotchTop = Screen::simulatedNotchBottom = 0; }
};

// Every call registers under the same scene name, so each test depends on its own layout being the
// one loaded. The layout is copied into the registered function, but whatever it captured by
// reference stays a reference to the test's locals. Several tests check fitted values right after
// this returns, without a frame, so the fit has to be done by the end of LoadScene.
void Build(HeadlessHost& host, std::function<void()> layout) {
    SceneManager::RegisterScene("BoardFittingTest", [layout](Scene&) { layout(); });
    host.LoadScene("BoardFittingTest");
}

// The size is half the visible height in world units: the default 5 shows 10 units, which on a
// 1920 px tall screen makes 192 px a unit. The expected scales and positions below build on that.
Camera* MakeCamera(Vector3 at = {0, 0, -10}, float size = 5) {
    GameObject* o = GameObject::Create("Main Camera");
    o->transform.localPosition = at;
    auto* cam = o->AddComponent<Camera>();
    cam->orthographicSize = size;
    return cam;
}

// The size is what the picture measures in world units at scale 1, so an expected scale is the
// target extent divided by it. Every picture uses the same art, as the tests look at its measures
// and colour and not at its content.
GameObject* MakePicture(const std::string& name, Vector2 size) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<SpriteRenderer>()->sprite =
        Sprite::FromResource(name, "art/board/background.svg", size);
    return o;
}

Rect Whole(float w, float h) {
    return Rect{0, 0, w, h};
}

// The direct call shows the width fit by itself: 6 units plus a tenth are 6.6 across 1080 px, so
// 2400 px show 14.667 units, and half of that is 7.333.
TEST(InitializorTest, TheWidthFitWhereTheBoardFitsAndTheHeightFitWhereItDoesNot) {
    EXPECT_NEAR(Initializor::OrthographicSizeFor(6, 1080, 2400), 7.333f, 1e-3f);

    const float board = 6 * 1.1f * 16 / 9;  // a 9:16 frame, 11.73 units tall
    // A board height of 0 means the width alone decides. The offset is in world units and positive
    // upwards: raising the camera lowers the board on the screen, towards a safe middle that lies
    // below the screen's.
    struct Case {
        const char* what;
        float boardHeight;
        Vector2 screen;
        Rect safe;
        float size;
        bool byHeight;
        Vector2 offset;
    };
    // The height decides when the width fit would show less than the board's 11.73 units within
    // the safe area. On the 3:4 tablet the width fit shows 6.6 * 2048 / 1536 = 8.8 units, too few,
    // so the size becomes 11.73 / 2 = 5.867. The tall phone under a notch keeps the width fit,
    // because its 2240 safe pixels at 163.6 px a unit still hold 13.69 units.
    const Case cases[] = {
        {"tall phone, no board height", 0, {1080, 2400}, Whole(1080, 2400), 7.333f, false, {}},
        {"tall phone, the board fits", board, {1080, 2400}, Whole(1080, 2400), 7.333f, false, {}},
        {"9:21 phone", board, {1080, 2520}, Whole(1080, 2520), 7.7f, false, {}},
        {"no board height on a monitor", 0, {1920, 1080}, Whole(1920, 1080), 1.856f, false, {}},
        {"16:9 monitor", board, {1920, 1080}, Whole(1920, 1080), board / 2, true, {}},
        {"21:9 monitor", board, {2560, 1080}, Whole(2560, 1080), board / 2, true, {}},
        {"3:4 tablet", board, {1536, 2048}, Whole(1536, 2048), board / 2, true, {}},
        // 1800 safe pixels hold the board at 153.4 px a unit; the safe middle is 20 px low.
        {"9:16 under a notch",
         board,
         {1080, 1920},
         Rect{0, 40, 1080, 1800},
         6.258f,
         true,
         {0, 20 / (1800 / board)}},
        {"tall phone under a notch",
         board,
         {1080, 2400},
         Rect{0, 60, 1080, 2240},
         7.333f,
         false,
         {0, 20 / (1080 / 6.6f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Initializor::Fit fit = Initializor::FitFor(6, c.boardHeight, c.screen, c.safe);
        EXPECT_NEAR(fit.orthographicSize, c.size, 2e-3f);
        EXPECT_EQ(fit.byHeight, c.byHeight);
        EXPECT_NEAR(fit.cameraOffset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(fit.cameraOffset.y, c.offset.y, 1e-4f);
        // Whichever decided, the container and the board are whole in the safe area.
        const float pixelsPerUnit = c.screen.y / (2 * fit.orthographicSize);
        // 6.6 is the container's 6 units with the tenth added. Half a pixel of slack absorbs float
        // rounding, which matters because the deciding side fills the safe area exactly. In the
        // rows without a board height the second check holds trivially.
        EXPECT_LE(6.6f * pixelsPerUnit, c.safe.width + 0.5f);
        EXPECT_LE(c.boardHeight * pixelsPerUnit, c.safe.height + 0.5f);
    }
}

TEST(InitializorTest, FramesTheCameraWhenCreatedAndAgainInTheFrameAfterTheScreenChanges) {
    HeadlessHost host(Sized(1080, 2400));
    Camera* cam = nullptr;
    // A value the component would not leave behind, so the 60 expected below must have been set
    // while the scene was built.
    Time::targetFrameRate = -1;
    Build(host, [&] {
        // The camera starts at height 1 instead of 0, so the test can tell an offset added to the
        // camera's own place from one written over it.
        cam = MakeCamera({0, 1, -10});
        GameObject* jar = MakePicture("Container", {1, 8});
        // The picture is 1 unit wide, so the scale of 6 gives the container the 6 units behind the
        // expected 7.333. A fit that ignored the scale would give a different zoom.
        jar->transform.localScale = {6, 1, 1};
        auto* fit = jar->AddComponent<Initializor>();
        fit->Container = jar->GetComponent<SpriteRenderer>();
        fit->boardHeight = 6 * 1.1f * 16 / 9;
    });
    EXPECT_EQ(Time::targetFrameRate, 60);
    EXPECT_NEAR(cam->orthographicSize, 7.333f, 1e-3f);

    host.Resize(1920, 1080);  // the window made wide: the board's height decides
    host.Frame();
    EXPECT_NEAR(cam->orthographicSize, 5.867f, 1e-3f);
    EXPECT_NEAR(cam->transform().position().y, 1, 1e-5f) << "no notch: the camera stays put";

    Notch notch(100, 0);  // the safe middle 50 px lower: the camera rises against it
    host.Frame();
    // The board now has to fit in 1080 - 100 = 980 px, so the whole screen shows 1080 / 980 times
    // the board's height and the size grows to about 6.466.
    EXPECT_NEAR(cam->orthographicSize, 5.867f * 1080 / 980, 1e-3f);
    // Twice the size over 1080 is the world units in a pixel, so 50 px come to about 0.6 and the
    // camera ends near 1.6.
    EXPECT_NEAR(cam->transform().position().y, 1 + 50 * 2 * cam->orthographicSize / 1080, 1e-4f);
}

// The safe area is what neither a simulated notch nor the device's own insets (a phone
// browser's env(safe-area-inset-*)) cover, whichever is larger at each edge.
TEST(ScreenTest, TheSafeAreaKeepsClearOfTheLargerOfTheNotchAndTheDeviceInsets) {
    // The insets are listed top, bottom and then the two sides, while the expected rectangle is x,
    // y, width, height.
    struct Case {
        const char* what;
        int notchTop, notchBottom;
        ScreenInsets insets;
        Rect expected;  // on a 1170x2532 screen, origin bottom left
    };
    // In the third row the top takes the notch's 200 over 141 and the bottom the inset's 102 over
    // 50, leaving 2532 - 302 = 2230. In the last row the insets exceed the screen, and width and
    // height stop at 0 instead of turning negative.
    const Case cases[] = {
        {"nothing covered", 0, 0, {}, {0, 0, 1170, 2532}},
        {"a phone's notch and home bar", 0, 0, {141, 102, 0, 0}, {0, 102, 1170, 2289}},
        {"the larger of both at each edge", 200, 50, {141, 102, 0, 0}, {0, 102, 1170, 2230}},
        {"a turned phone's notch at the side", 0, 0, {0, 63, 141, 141}, {141, 63, 888, 2469}},
        {"insets larger than the screen", 0, 0, {2000, 2000, 900, 900}, {900, 2000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::width = 1170;
        Screen::height = 2532;
        Notch notch(c.notchTop, c.notchBottom);
        Screen::deviceInsets = c.insets;
        const Rect safe = Screen::safeArea();
        // Cleared before the check because Notch does not reset the device insets, and they are
        // static like the notch.
        Screen::deviceInsets = {};
        EXPECT_EQ(safe, c.expected)
            << safe.x << "," << safe.y << " " << safe.width << "x" << safe.height;
    }
}

TEST(SafeAreaSpriteTest, CoversTheWholeScreenSafeAreaCentredPlusItsOffset) {
    HeadlessHost host(Sized(1080, 1920));
    GameObject* picture = nullptr;
    Build(host, [&] {
        MakeCamera({1, 2, -10}, 5);
        picture = MakePicture("Background", {2, 2});
        // The depth of 3 differs from the camera's -10 and from 0, so the check on z below notices
        // if the fit overwrites it.
        picture->transform.localPosition = {0, 0, 3};
        auto* fit = picture->AddComponent<SafeAreaSprite>();
        fit->positionOffset = {0.5f, -1};
    });
    // 5.63 by 10 world units of safe area over a 2 × 2 picture.
    EXPECT_NEAR(picture->transform.localScale.x, 2.8125f, 1e-4f);
    EXPECT_NEAR(picture->transform.localScale.y, 5, 1e-4f);
    EXPECT_FLOAT_EQ(picture->transform.localScale.z, 1);
    // The camera's centre (1, 2) plus the offset (0.5, -1) gives (1.5, 1).
    const Vector3 at = picture->transform.position();
    EXPECT_NEAR(at.x, 1.5f, 1e-4f);
    EXPECT_NEAR(at.y, 1, 1e-4f);
    EXPECT_FLOAT_EQ(at.z, 3) << "the picture keeps its own depth";
}

TEST(SafeAreaSpriteTest, TheSizeFactorsScaleTheFitAndANotchMovesItsMiddle) {
    HeadlessHost host(Sized(1080, 1920));
    // Set before the scene is built, since the results are read without another frame.
    Notch notch(120, 40);
    GameObject* picture = nullptr;
    Build(host, [&] {
        MakeCamera({0, 0, -10}, 5);
        picture = MakePicture("Background", {2, 2});
        auto* fit = picture->AddComponent<SafeAreaSprite>();
        fit->xSizeOffset = 1.2f;
        fit->ySizeOffset = 0.5f;
    });
    const float unitsPerPixel = 10.0f / 1920;
    EXPECT_NEAR(picture->transform.localScale.x, 2.8125f * 1.2f, 1e-4f);
    // The notch leaves 1920 - 160 = 1760 px, or 9.167 units; over the 2-unit picture and halved by
    // the factor, that is a scale of about 2.292. The safe middle sits at 40 + 880 = 920 px, 40
    // below the screen's 960.
    EXPECT_NEAR(picture->transform.localScale.y, 1760 * unitsPerPixel / 2 * 0.5f, 1e-4f);
    EXPECT_NEAR(picture->transform.position().y, -40 * unitsPerPixel, 1e-4f);
}

// Turning the phone or a new safe area: the sprite follows in the next frame, the handler
// keeps the rectangle it was given (unless told to follow).
TEST(SafeAreaSpriteTest, AChangeRefitsTheSpriteNextFrameAndLeavesTheHandlerAsItWas) {
    HeadlessHost host(Sized(1080, 1920));
    GameObject* picture = nullptr;
    RectTransform* once = nullptr;
    RectTransform* following = nullptr;
    Camera* cam = nullptr;
    Build(host, [&] {
        cam = MakeCamera({0, 0, -10}, 5);
        picture = MakePicture("Background", {2, 2});
        picture->AddComponent<SafeAreaSprite>();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // Two areas alike in everything but the follow flag, so any difference between them later
        // comes from that flag.
        for (RectTransform** rt : {&once, &following}) {
            GameObject* area = GameObject::Create("SafeArea", canvas);
            *rt = area->AddComponent<RectTransform>();
            auto* handler = area->AddComponent<SafeAreaHandler>();
            handler->uiImage = *rt;
            handler->followScreenChanges = rt == &following;
        }
    });
    host.Frame();
    const Vector2 onceMin = once->anchorMin, onceMax = once->anchorMax;
    EXPECT_EQ(onceMin, Vector2(0, 0));
    EXPECT_EQ(onceMax, Vector2(1, 1));
    EXPECT_EQ(once->offsetMin(), Vector2(0, 0));
    EXPECT_EQ(once->offsetMax(), Vector2(0, 0));

    // The steps build on each other: the notch stays when the phone turns, and the turned screen
    // stays when the camera zooms out.
    struct Step {
        const char* what;
        std::function<void()> change;
        Vector2 scale;  // the sprite's after the next frame
        float y;
        Vector2 anchorMinY;  // the follower's lower and upper anchors' y
    };
    // Starts with nothing covered; it is here for its destructor, which clears the values the
    // first step assigns.
    Notch notch(0, 0);
    // With the notch, 1920 - 288 = 1632 px at 192 a unit are 8.5 units, a scale of 4.25, and the
    // middle is 48 px low, or -0.25. Turned, a unit is 108 px, so the same 48 px become -0.4444.
    // Zooming out halves the pixels a unit, doubling the sprite's scale and shift, while the
    // anchors, being fractions of the screen, stay the same.
    const Step steps[] = {
        {"a notch and a home bar",
         [] {
             Screen::simulatedNotchTop = 192;
             Screen::simulatedNotchBottom = 96;
         },
         {2.8125f, 4.25f},
         -0.25f,
         {0.05f, 0.9f}},
        {"the phone turned",
         [&] { host.Resize(1920, 1080); },
         {8.8889f, 3.6667f},
         -0.4444f,
         {96.0f / 1080, 1 - 192.0f / 1080}},
        {"the camera zoomed out",
         [&] { cam->orthographicSize = 10; },
         {17.7778f, 7.3333f},
         -0.8889f,
         {96.0f / 1080, 1 - 192.0f / 1080}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        host.Frame();
        EXPECT_NEAR(picture->transform.localScale.x, s.scale.x, 1e-3f);
        EXPECT_NEAR(picture->transform.localScale.y, s.scale.y, 1e-3f);
        EXPECT_NEAR(picture->transform.position().y, s.y, 1e-3f);
        // Compared exactly, without a tolerance, because this rectangle must not be rewritten at
        // all.
        EXPECT_EQ(once->anchorMin, onceMin);
        EXPECT_EQ(once->anchorMax, onceMax);
        EXPECT_NEAR(following->anchorMin.y, s.anchorMinY.x, 1e-5f);
        EXPECT_NEAR(following->anchorMax.y, s.anchorMinY.y, 1e-5f);
    }
}

TEST(BackGroundTest, TintsThePictureWithOneOfItsColours) {
    const std::vector<Color> colors{Color::FromHex(0xFFF0F4), Color::FromHex(0xF0FFF6),
                                    Color::FromHex(0xF1F6FF)};
    std::set<std::uint32_t> seen;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // A new host for each seed, so every round loads the scene afresh and draws its colour
        // again.
        HeadlessHost host(Sized(1080, 1920, seed));
        SpriteRenderer* picture = nullptr;
        Build(host, [&] {
            GameObject* o = MakePicture("Background", {2, 2});
            picture = o->GetComponent<SpriteRenderer>();
            o->AddComponent<BackGround>()->colors = colors;
        });
        host.Frame();
        bool listed = false;
        for (Color c : colors) listed = listed || c == picture->color;
        EXPECT_TRUE(listed) << "seed " << seed;
        // Packs the three channels into one number, so the set counts distinct colours.
        seen.insert(picture->color.R8() << 16 | picture->color.G8() << 8 | picture->color.B8());
    }
    // With three colours drawn evenly, twelve draws would all agree about once in 177,000 times,
    // so a single colour here points to a fixed choice.
    EXPECT_GT(seen.size(), 1u) << "the colour is drawn at random";
}

TEST(CustomButtonTest, OnlyAPressOnItsOwnColliderIsReported) {
    HeadlessHost host(Sized(1080, 1920));
    Build(host, [] {
        Camera* cam = MakeCamera();
        GameObject* candy = GameObject::Create("Decoration");
        candy->transform.localPosition = {-1, 2, 0};
        // The sphere spans heights 1.2 to 2.8, so the presses at 2.5 and 1.6 both fall on it and
        // the card alone makes their results differ.
        candy->AddComponent<SphereCollider>()->radius = 0.8f;
        candy->AddComponent<CustomButton>()->mainCamera = cam;
        GameObject* other = GameObject::Create("Other");
        other->transform.localPosition = {2, -2, 0};
        other->AddComponent<BoxCollider>()->size = {1, 1, 1};
        // A UI card over the decoration's lower half.
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* card = GameObject::Create("Card", canvas);
        auto* rt = card->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->sizeDelta = {1080, 200};
        // At 192 px a unit the card's centre is at height 1.6 and its 200 px reach from about 1.08
        // to 2.12, which leaves the press at 2.5 uncovered.
        rt->SetAnchoredPosition({0, 1.6f * 192});
        card->AddComponent<Image>();
    });
    host.Frame();
    Camera* cam = Camera::main();
    struct Case {
        const char* what;
        Vector2 world;
        int lines;
    };
    for (const Case& c : {Case{"the decoration", {-1, 2.5f}, 1}, Case{"nothing", {0, -4}, 0},
                          Case{"another object's collider", {2, -2}, 0},
                          Case{"a UI card over the decoration", {-1, 1.6f}, 0}}) {
        SCOPED_TRACE(c.what);
        // The count is taken from the captured log, so lines from the case before must go first.
        Log::ClearCapture();
        host.Press(cam->WorldToScreenPoint(Vector3(c.world)).xy());
        host.Frames(3);  // held: only the frame of the press counts
        // Ends the press, so that the next case begins with a new one and not with a pointer still
        // held.
        host.Release();
        host.Frame();
        EXPECT_EQ(Log::Count("Custom Button Clicked!"), c.lines);
    }
}

}  // namespace
