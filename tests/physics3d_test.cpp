// Rays from the camera into the world's 3D colliders: which shape a ray hits, where and at
// what distance, with the object's place, turn and scale; the nearest of several wins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics3d.h"
#include "platform/scene/camera.h"
#include "platform/scene/scene.h"

namespace {

// Places box and sphere colliders in a scene, casts rays from its camera and checks what the
// raycast reports. Build sets the camera at z = -10 looking along +z and then runs the test's
// layout; TapAt turns a world point into the ray through it. A surface facing the camera at depth
// z is therefore z + 10 away, which is where the expected distances come from.
class Physics3DTest : public ::testing::Test {
  protected:
    // The layout has run by the time Build returns, so a test's lambda can capture locals by
    // reference and hand objects out through them.
    void Build(std::function<void()> layout) {
        SceneManager::RegisterScene("Physics3DTest", [layout](Scene&) {
            GameObject* cam = GameObject::Create("Camera");
            cam->transform.localPosition = {0, 0, -10};
            cam->AddComponent<Camera>()->orthographicSize = 5;
            layout();
        });
        host.LoadScene("Physics3DTest");
        host.Frame();
    }
    // The ray of a tap on a world point, as the camera sees it.
    static Ray TapAt(float x, float y) {
        // World point to screen and back to a ray. The camera is orthographic, so the point's own
        // depth, 0 here, does not change which ray comes out.
        Camera* cam = Camera::main();
        return cam->ScreenPointToRay(cam->WorldToScreenPoint({x, y, 0}));
    }
    HeadlessHost host;
};

// The size is the collider's own, before the object's scale: size 1 × 1 under scale 2 × 0.5 covers
// 2 × 0.5 in the world. The turn is in degrees about z, and a z size of 0 gives a flat card.
GameObject* Box(const std::string& name, Vector3 at, Vector3 size, float turn = 0,
                Vector3 scale = Vector3::One()) {
    GameObject* o = GameObject::Create(name);
    o->transform.localPosition = at;
    o->transform.localRotation = turn;
    o->transform.localScale = scale;
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

GameObject* Ball(const std::string& name, Vector3 at, float radius,
                 Vector3 scale = Vector3::One()) {
    GameObject* o = GameObject::Create(name);
    o->transform.localPosition = at;
    o->transform.localScale = scale;
    o->AddComponent<SphereCollider>()->radius = radius;
    return o;
}

TEST_F(Physics3DTest, ACameraRayStartsOnTheCameraPlaneAndLooksIntoTheWorld) {
    Build([] {});
    // An off-centre tap tells the two parts apart: the origin moves with the tap while the
    // direction stays straight ahead.
    const Ray ray = TapAt(1.5f, -2);
    EXPECT_NEAR(ray.origin.x, 1.5f, 1e-4f);
    EXPECT_NEAR(ray.origin.y, -2, 1e-4f);
    EXPECT_FLOAT_EQ(ray.origin.z, -10);
    EXPECT_EQ(ray.direction, Vector3(0, 0, 1));
}

TEST_F(Physics3DTest, ATapHitsOnlyTheShapeUnderIt) {
    Build([] {
        Box("Card", {-2, -3, 0}, {1, 1, 0});                       // flat, facing the camera
        Box("Crate", {2, 2, 1}, {1, 1, 2});                        // front face at z = 0
        Box("Plank", {0, 3.5f, 0}, {2, 0.4f, 1}, 45);              // turned about z
        Box("Stretched", {3, -3, 0}, {1, 1, 1}, 0, {2, 0.5f, 1});  // 2 × 0.5 after its scale
        Ball("Ball", {-2, 2, 0}, 0.5f, {2, 2, 2});                 // radius 1 after its scale
    });
    struct Case {
        const char* what;
        Vector2 tap;
        const char* hit;  // null: nothing
        // Measured from the camera's plane to the near surface: the plank is 1 deep around z = 0,
        // so its face is at -0.5 and the distance is 9.5.
        float distance;
    };
    // The plank taps, turned back by 45 degrees: offset (0.6, 0.6) lies 0.85 along and 0 across,
    // inside the halves 1 and 0.2; offset (0.95, 0.15) lies 0.57 across, so it misses although the
    // unturned box would hold it. Near the ball's rim 0.7² + 0.7² = 0.98 leaves a depth of √0.02,
    // about 0.14; at its bounding corner 0.8² + 0.8² = 1.28 is past the radius.
    const Case cases[] = {
        {"the card's middle", {-2, -3}, "Card", 10},
        {"inside the card's edge", {-2.45f, -2.55f}, "Card", 10},
        {"just past the card's edge", {-2.55f, -3}, nullptr, 0},
        {"the crate's front face", {2.4f, 2.4f}, "Crate", 10},
        {"along the turned plank", {0.6f, 4.1f}, "Plank", 9.5f},
        {"the plank's unturned corner", {0.95f, 3.65f}, nullptr, 0},
        {"the stretched box's wide side", {3.9f, -3}, "Stretched", 9.5f},
        {"past its squeezed side", {3, -2.6f}, nullptr, 0},
        {"the ball's middle", {-2, 2}, "Ball", 9},
        {"near the ball's rim", {-2.7f, 2.7f}, "Ball", 10 - std::sqrt(1 - 0.98f)},
        {"the ball's bounding corner", {-2.8f, 2.8f}, nullptr, 0},
        {"empty world", {0, 0}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = Physics::Raycast(TapAt(c.tap.x, c.tap.y), hit);
        // Fatal on purpose: after a wrong miss, hit.collider below would not be there to read.
        ASSERT_EQ(found, c.hit != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject()->name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, -10 + c.distance, 1e-3f);
    }
}

TEST_F(Physics3DTest, TheNearestLiveShapeWinsAndShapesBehindOrTooFarAreMissed) {
    GameObject* front = nullptr;
    Build([&] {
        Box("Back", {0, 0, 4}, {2, 2, 0});
        front = Box("Front", {0, 0, 1}, {2, 2, 0});
        Box("BehindTheCamera", {0, 0, -20}, {2, 2, 0});
        // Were it live it would win, since its near side at z = -3 is only 7 from the camera.
        Ball("Inactive", {0, 0, -2}, 1)->SetActive(false);
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(TapAt(0, 0), hit));
    EXPECT_EQ(hit.collider->gameObject(), front);
    EXPECT_NEAR(hit.distance, 11, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(TapAt(0, 0), hit, 10.5f)) << "the front card is 11 away";

    // Switching off the collider alone is enough to let the ray through; the object itself stays
    // active.
    front->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(TapAt(0, 0), hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Back");
}

TEST_F(Physics3DTest, ARayThatStartsInsideAShapeHitsItAtOnce) {
    Build([] {
        // Both shapes hold the ray's origin, so the test asks for distance 0 and not for which of
        // them is reported.
        Ball("AroundTheCamera", {0, 0, -10}, 1);
        Box("Wall", {0, 0, -9}, {4, 4, 4});
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(TapAt(0.2f, 0), hit));
    EXPECT_FLOAT_EQ(hit.distance, 0);
}

}  // namespace
