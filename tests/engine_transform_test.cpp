// Transforms: world placement through a parent chain, and re-parenting that keeps either the
// world placement or the local one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace {

// Rotations go through sines and cosines in float, so results are compared within a margin, not
// exactly.
constexpr float kTolerance = 1e-4f;

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

struct Placement {
    Vector3 position;
    float rotation;
    Vector3 scale;
};

// The placement is written to the local fields, so under a parent it is relative to that parent; a
// null parent makes a root object.
GameObject* Place(const std::string& name, GameObject* parent, const Placement& p) {
    GameObject* o = GameObject::Create(name, parent);
    o->transform.localPosition = p.position;
    o->transform.localRotation = p.rotation;
    o->transform.localScale = p.scale;
    return o;
}

TEST(EngineTransformTest, WorldPlacementFollowsTheParentChain) {
    struct Row {
        const char* name;
        std::vector<Placement> chain;  // root first; the last one is checked
        Vector3 position;
        float rotation;
        Vector3 scale;
    };
    const Vector3 one = Vector3::One();
    // A local position is scaled by the parent, turned, then moved. In the second row (1, 0)
    // becomes (2, 0), turned 90 degrees (0, 2), and from (1, 2) it lands on (1, 4). In the third,
    // (0, 1) becomes (0, 2), then (-2, 0), which gives (-1, 4); rotations add to 135 and scales
    // multiply to 1. Positive angles turn counter-clockwise.
    const Row rows[] = {
        {"root only", {{{1, 2}, 30, {2, 2, 2}}}, {1, 2}, 30, {2, 2, 2}},
        {"rotated, scaled parent",
         {{{1, 2}, 90, {2, 2, 2}}, {{1, 0}, 0, one}},
         {1, 4},
         90,
         {2, 2, 2}},
        {"three levels",
         {{{1, 2}, 90, {2, 2, 2}}, {{1, 0}, 0, one}, {{0, 1}, 45, {0.5f, 0.5f, 0.5f}}},
         {-1, 4},
         135,
         one},
        {"per-axis scale", {{{0, 0}, 0, {2, 3, 1}}, {{1, 1}, 0, one}}, {2, 3}, 0, {2, 3, 1}},
        {"clockwise parent", {{{0, 0}, -90, one}, {{1, 0}, 0, one}}, {0, -1}, -90, one},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeadlessHost host;
        GameObject* o = nullptr;
        // Each link becomes the parent of the next, so o ends as the deepest object.
        for (const Placement& p : row.chain) o = Place("Link", o, p);
        ExpectNear(o->transform.position(), row.position);
        EXPECT_NEAR(o->transform.rotation(), row.rotation, kTolerance);
        ExpectNear(o->transform.lossyScale(), row.scale);
        // Setting world values goes back through the same chain.
        o->transform.SetPosition({5, -3});
        o->transform.SetRotation(12);
        // The position is checked after the rotation is set as well, so turning the object must
        // not move it.
        ExpectNear(o->transform.position(), {5, -3});
        EXPECT_NEAR(o->transform.rotation(), 12, kTolerance);
    }
}

TEST(EngineTransformTest, SetParentKeepsWorldOrLocalPlacement) {
    struct Row {
        const char* name;
        bool toSecondParent;  // false: to the scene root
        bool worldPositionStays;
        Placement local;
        Placement world;
    };
    // The object starts under First at world (3, 1), rotation 10, scale 2.
    const Row rows[] = {
        {"to a turned, scaled parent, world kept",
         true,
         true,
         {{0, -1}, -80, {1, 1, 1}},
         {{3, 1}, 10, {2, 2, 2}}},
        {"to a turned, scaled parent, local kept",
         true,
         false,
         {{3, -1}, 10, {2, 2, 2}},
         {{3, 7}, 100, {4, 4, 4}}},
        {"to the root, world kept", false, true, {{3, 1}, 10, {2, 2, 2}}, {{3, 1}, 10, {2, 2, 2}}},
        {"to the root, local kept",
         false,
         false,
         {{3, -1}, 10, {2, 2, 2}},
         {{3, -1}, 10, {2, 2, 2}}},
    };
    // The old parent only shifts by (0, 2), so local (3, -1) starts at world (3, 1).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeadlessHost host;
        GameObject* first = Place("First", nullptr, {{0, 2}, 0, Vector3::One()});
        GameObject* second = Place("Second", nullptr, {{1, 1}, 90, {2, 2, 2}});
        GameObject* o = Place("Moved", first, {{3, -1}, 10, {2, 2, 2}});
        GameObject* newParent = row.toSecondParent ? second : nullptr;

        // Keeping the world placement under Second undoes its transform: (3, 1) - (1, 1) is (2,
        // 0), turned back by 90 it is (0, -2), and halved (0, -1); the rotation is 10 - 90 = -80
        // and the scale 2 / 2 = 1. Keeping the local one applies it: (3, -1) doubles to (6, -2),
        // turns to (2, 6) and lands on (3, 7).
        o->SetParent(newParent, row.worldPositionStays);

        EXPECT_EQ(o->parent(), newParent);
        EXPECT_EQ(first->childCount(), 0);
        // The object has to be listed at its new place as well as point to it; without a parent
        // that place is the scene's roots.
        EXPECT_EQ(row.toSecondParent ? second->GetChild(0)
                                     : SceneManager::GetActiveScene().FindRoot("Moved"),
                  o);
        ExpectNear(o->transform.localPosition, row.local.position);
        EXPECT_NEAR(o->transform.localRotation, row.local.rotation, kTolerance);
        ExpectNear(o->transform.localScale, row.local.scale);
        ExpectNear(o->transform.position(), row.world.position);
        EXPECT_NEAR(o->transform.rotation(), row.world.rotation, kTolerance);
        ExpectNear(o->transform.lossyScale(), row.world.scale);
    }
}

}  // namespace
