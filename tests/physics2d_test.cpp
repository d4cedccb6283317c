// The physics wrapper on a real Box2D world: resting, contact reports, body type and
// collider changes inside handlers, and colliders that follow a tweened scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/tween.h"

namespace {

// Counts the contact calls its object hears, by the other object's name.
class ContactCounter : public Component {
  public:
    std::map<std::string, int> enters, stays;
    std::function<void(const Collision2D&)> onEnter;
    void OnCollisionEnter2D(const Collision2D& c) override {
        enters[c.gameObject->name]++;
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D& c) override { stays[c.gameObject->name]++; }
};

GameObject* MakeFloor() {
    GameObject* floor = GameObject::Create("Floor");
    floor->tag = "Ground";
    floor->transform.localPosition = {0, -1, 0};
    floor->AddComponent<BoxCollider2D>()->size = {20, 1};
    return floor;
}

GameObject* MakeBall(const std::string& name, Vector2 at, float mass = 1, float radius = 0.5f) {
    GameObject* ball = GameObject::Create(name);
    ball->transform.localPosition = Vector3(at);
    auto* body = ball->AddComponent<Rigidbody2D>();
    body->SetMass(mass);
    ball->AddComponent<CircleCollider2D>()->radius = radius;
    ball->AddComponent<ContactCounter>();
    return ball;
}

class PhysicsTest : public ::testing::Test {
  protected:
    void Build(std::function<void()> layout) {
        SceneManager::RegisterScene("PhysicsTest", [layout](Scene&) { layout(); });
        host.LoadScene("PhysicsTest");
    }
    HeadlessHost host;
};

TEST_F(PhysicsTest, DroppedCircleRestsOnGroundWithOneFirstTouch) {
    GameObject* ball = nullptr;
    Build([&] {
        MakeFloor();
        ball = MakeBall("Ball", {0, 3});
    });
    host.Seconds(4);
    auto* counter = ball->GetComponent<ContactCounter>();
    EXPECT_EQ(counter->enters["Floor"], 1);
    EXPECT_GT(counter->stays["Floor"], 50);
    // Floor top is at -0.5; the ball rests with its centre a radius above it.
    EXPECT_NEAR(ball->transform.position().y, 0.0f, 0.02f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->velocity().y, 0.0f, 0.01f);
}

TEST_F(PhysicsTest, RestingNeighboursTouchEveryStepAndFirstTouchOnce) {
    GameObject *a = nullptr, *b = nullptr;
    Build([&] {
        MakeFloor();
        a = MakeBall("A", {-0.5f, 0});
        b = MakeBall("B", {0.5f, 0});
    });
    host.Seconds(1);
    const int before = a->GetComponent<ContactCounter>()->stays["B"];
    host.Frames(30);  // half a second: 25 physics steps
    EXPECT_EQ(a->GetComponent<ContactCounter>()->enters["B"], 1);
    EXPECT_EQ(b->GetComponent<ContactCounter>()->enters["A"], 1);
    EXPECT_EQ(a->GetComponent<ContactCounter>()->stays["B"] - before, 25);
}

TEST_F(PhysicsTest, AnEdgeChainHoldsFromEitherSide) {
    // The same bent floor drawn left to right and right to left.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "right to left" : "left to right");
        GameObject* ball = nullptr;
        Build([&] {
            GameObject* floor = GameObject::Create("Floor");
            auto* edge = floor->AddComponent<EdgeCollider2D>();
            edge->points = {{-5, -1}, {0, -1.5f}, {5, -1}};
            if (reversed) std::reverse(edge->points.begin(), edge->points.end());
            ball = MakeBall("Ball", {-2, 2});
        });
        host.Seconds(3);
        EXPECT_GT(ball->transform.position().y, -1.6f);
        EXPECT_EQ(ball->GetComponent<ContactCounter>()->enters["Floor"], 1);
    }
}

TEST_F(PhysicsTest, KinematicBodyStopsFalling) {
    GameObject* ball = nullptr;
    Build([&] { ball = MakeBall("Ball", {0, 5}); });
    host.Frames(20);
    ball->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    const float y = ball->transform.position().y;
    host.Frames(60);
    EXPECT_FLOAT_EQ(ball->transform.position().y, y);
}

TEST_F(PhysicsTest, DisabledColliderEndsItsContact) {
    GameObject *a = nullptr, *b = nullptr;
    Build([&] {
        MakeFloor();
        a = MakeBall("A", {-0.5f, 0});
        b = MakeBall("B", {0.5f, 0});
    });
    host.Seconds(1);
    b->GetComponent<CircleCollider2D>()->SetEnabled(false);
    auto* counter = a->GetComponent<ContactCounter>();
    const int stays = counter->stays["B"];
    host.Frames(30);
    EXPECT_EQ(counter->stays["B"], stays);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0}), nullptr);
}

TEST_F(PhysicsTest, TweenedScaleGrowsCircleAndKeepsMass) {
    GameObject* ball = nullptr;
    Build([&] {
        MakeFloor();
        ball = MakeBall("Ball", {0, 0}, 3);
    });
    host.Seconds(1);
    auto* body = ball->GetComponent<Rigidbody2D>();
    EXPECT_FALSE(Physics2D::OverlapPoint({0.8f, 0.0f}));
    Tween::Scale(ball, Vector3(2, 2, 2), 0.2f);
    host.Seconds(1.5);
    EXPECT_FLOAT_EQ(body->mass(), 3.0f);
    // Twice the radius: resting on the floor at y = 0.5 and covering x = 0.8.
    EXPECT_NEAR(ball->transform.position().y, 0.5f, 0.03f);
    EXPECT_EQ(Physics2D::OverlapPoint({0.8f, 0.5f}), ball->GetComponent<CircleCollider2D>());
    // One contact that went on growing, not a fresh first touch per step.
    EXPECT_EQ(ball->GetComponent<ContactCounter>()->enters["Floor"], 1);
}

TEST_F(PhysicsTest, ListenersAddedOrRemovedWhileTouchingHearFromTheNextStep) {
    GameObject *a = nullptr, *b = nullptr;
    Build([&] {
        MakeFloor();
        a = MakeBall("A", {-0.5f, 0});
        b = MakeBall("B", {0.5f, 0});
    });
    host.Seconds(1);
    // A second listener on A, added while A and B touch, hears only stays.
    auto* late = a->AddComponent<ContactCounter>();
    host.Frames(6);  // five physics steps
    EXPECT_EQ(late->stays["B"], 5);
    EXPECT_TRUE(late->enters.empty());
    // The first one removed (so a stale listener would be a freed one: the sanitizer run
    // catches that), the late one and B go on hearing.
    const int bStays = b->GetComponent<ContactCounter>()->stays["A"];
    Destroy(a->GetComponent<ContactCounter>());
    host.Frames(6);
    EXPECT_EQ(late->stays["B"], 10);
    EXPECT_EQ(b->GetComponent<ContactCounter>()->stays["A"], bStays + 5);
}

TEST_F(PhysicsTest, ChangingBodiesInsideContactHandlersIsSafe) {
    GameObject *a = nullptr, *b = nullptr;
    Build([&] {
        MakeFloor();
        a = MakeBall("A", {0, 0.6f});
        b = MakeBall("B", {0.1f, 2.0f});
    });
    // On first touch: the other body goes kinematic, loses its collider and is destroyed.
    a->GetComponent<ContactCounter>()->onEnter = [](const Collision2D& c) {
        if (!c.rigidbody || c.gameObject->name != "B") return;
        c.rigidbody->SetBodyType(RigidbodyType2D::Kinematic);
        c.collider->SetEnabled(false);
        c.rigidbody->SetMass(5);
        Destroy(c.gameObject);
    };
    b->GetComponent<ContactCounter>()->onEnter = [](const Collision2D& c) {
        if (c.rigidbody) c.rigidbody->SetBodyType(RigidbodyType2D::Static);
    };
    Ref<GameObject> bRef(b);
    host.Seconds(2);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(a->GetComponent<ContactCounter>()->enters["B"], 1);
}

TEST_F(PhysicsTest, PickFindsTheColliderUnderAScreenPoint) {
    GameObject* ball = nullptr;
    Build([&] {
        GameObject* cam = GameObject::Create("Camera");
        cam->AddComponent<Camera>()->orthographicSize = 5;
        ball = MakeBall("Ball", {1, 2});
        ball->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    });
    host.Frame();
    Camera* cam = Camera::main();
    const Vector2 onBall = cam->WorldToScreenPoint({1.2f, 2.1f, 0}).xy();
    EXPECT_EQ(Physics2D::GetRayIntersection(*cam, onBall), ball->GetComponent<Collider2D>());
    EXPECT_EQ(Physics2D::GetRayIntersection(*cam, cam->WorldToScreenPoint({3, 3, 0}).xy()),
              nullptr);
}

TEST_F(PhysicsTest, CloneOfABodyGetsABodyOfItsOwn) {
    GameObject* templ = nullptr;
    Build([&] {
        MakeFloor();
        templ = MakeBall("Template", {0, 3});
        templ->SetActive(false);
    });
    GameObject* a = Instantiate(templ, Vector3(-1, 1, 0), 0, nullptr, 1);
    GameObject* b = Instantiate(templ, Vector3(1, 1, 0), 0, nullptr, 1);
    host.Seconds(2);
    EXPECT_NEAR(a->transform.position().y, 0.0f, 0.02f);
    EXPECT_NEAR(b->transform.position().x, 1.0f, 0.02f);
    EXPECT_NEAR(templ->transform.position().y, 3.0f, 1e-6);
}

}  // namespace
