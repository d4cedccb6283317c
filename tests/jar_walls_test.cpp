// The jar holds every candy with Box2D's time-of-impact pass off: candies of every tier
// dropped from the dropper's height across its whole reach, thrown at the walls and the
// floor as fast as a fall from there makes them, or squeezed by a neighbour that grows at
// once, never leave it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "merge/collision_detection.h"
#include "merge/emitter_controller.h"
#include "merge/factor_controller.h"
#include "platform/host/headless/headless_host.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/engine.h"
#include "rules/game_controller.h"
#include "scenes/play_scene.h"

namespace {

constexpr int kTiers[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

class JarWallsTest : public ::testing::Test {
  protected:
    void SetUp() override { RegisterPlayScenes(); }

    void NewBoard() {
        GameController::TargetName.clear();
        host.LoadScene("FreeMode");
        host.Frame();
        EmitterController* emitter = EmitterController::Instance.get();
        emitter->SetEnabled(false);
        if (emitter->CurrentCircle) Destroy(emitter->CurrentCircle.get());
        host.Frame();
    }

    // A candy let go at a point; no overflow watch, so a full jar does not end the game.
    static Rigidbody2D* Drop(int value, Vector2 at, Vector2 velocity = {}) {
        GameObject* candy = PlaceCandy(value, at);
        candy->GetComponent<CollisionDetection>()->isInContainer = false;
        auto* body = candy->GetComponent<Rigidbody2D>();
        body->SetVelocity(velocity);
        return body;
    }

    // Steps frames; fails on the first candy whose centre got past the middle of a wall or
    // of the floor, from where Box2D would push it out on the far side. With settled, the
    // centres must also be back inside the inner faces.
    ::testing::AssertionResult StaysInside(int frames, bool settled = false) {
        const float half = PlayLayout::kContainerWidth * 0.5f;
        const float wall = GameObject::Find("LeftWall")->GetComponent<BoxCollider2D>()->size.x;
        const float floor = GameObject::Find("Floor")->GetComponent<BoxCollider2D>()->size.y;
        for (int f = 0; f < frames; ++f) {
            host.Frame();
            const bool last = settled && f == frames - 1;
            const float side = last ? half : half + wall * 0.5f;
            const float bottom = last ? PlayLayout::kFloorY : PlayLayout::kFloorY - floor * 0.5f;
            for (const auto& c : EmitterController::Instance->AllActiveCircles->children()) {
                const Vector3 p = c->transform.position();
                if (std::fabs(p.x) < side && p.y > bottom) continue;
                return ::testing::AssertionFailure()
                       << "a " << c->name << " is out of the jar at (" << p.x << ", " << p.y << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    HeadlessHost host;
};

TEST_F(JarWallsTest, EveryTierDroppedFromTheTopStaysInside) {
    // As far as the dropper reaches, and the speed a fall from its height gives.
    const float reach = PlayLayout::kContainerWidth / 2.01f;
    const float fastest =
        std::sqrt(2 * -Physics2D::kGravity * (PlayLayout::kDropperY - PlayLayout::kFloorY));
    for (int value : kTiers) {
        SCOPED_TRACE("tier " + std::to_string(value));
        NewBoard();
        constexpr int kDrops = 13;
        for (int k = 0; k < kDrops; ++k) {
            const float x = -reach + 2 * reach * k / (kDrops - 1);
            Drop(value, {x, PlayLayout::kDropperY});
            ASSERT_TRUE(StaysInside(20)) << "dropped at x = " << x;
        }
        ASSERT_TRUE(StaysInside(120, true)) << "settling";
        // Thrown at each wall, straight down and into both lower corners, onto the pile.
        const Vector2 throws[] = {{-fastest, 0},
                                  {fastest, 0},
                                  {0, -fastest},
                                  {-fastest * 0.7f, -fastest * 0.7f},
                                  {fastest * 0.7f, -fastest * 0.7f}};
        for (Vector2 v : throws) {
            Drop(value, {0, PlayLayout::kDropperY}, v);
            ASSERT_TRUE(StaysInside(30)) << "thrown at (" << v.x << ", " << v.y << ")";
        }
        ASSERT_TRUE(StaysInside(120, true)) << "settling after the throws";
    }
}

TEST_F(JarWallsTest, ACandyGrownAtOnceInAFullJarPushesTheOthersUpNotOut) {
    // Harsher than the enlarge power-up's tween: from a 2 to a 1024 in one step, at the
    // bottom of a jar filled to the line.
    NewBoard();
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 8; ++col) {
            const int value = kTiers[(row + col) % 4];
            Drop(value, {-2.6f + col * 0.74f, PlayLayout::kFloorY + 0.4f + row * 0.74f});
        }
    }
    ASSERT_TRUE(StaysInside(180, true)) << "filling";
    GameObject* grown = PlaceCandy(2, {0, PlayLayout::kFloorY + 0.4f});
    grown->GetComponent<CollisionDetection>()->isInContainer = false;
    grown->name = "1024#";  // nothing merges with it
    ASSERT_TRUE(StaysInside(1));
    const float s = FactorController::GetScaleFactor(1024);
    grown->transform.localScale = {s, s, s};
    ASSERT_TRUE(StaysInside(240, true)) << "after the growth";
}

}  // namespace
