// The benchmark pile built from the engine's objects and colliders.
#include "bench/pile_scene.h"

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"

namespace {
// Walls get a collider but no Rigidbody2D. The size goes on the collider and the transform's scale
// is left alone, so it reads directly in world units.
void AddWall(const char* name, Vector2 center, Vector2 size) {
    GameObject* wall = GameObject::Create(name);
    wall->transform.localPosition = Vector3(center);
    auto* box = wall->AddComponent<BoxCollider2D>();
    box->size = size;
    box->friction = PileSpec::kFriction;
    box->bounciness = PileSpec::kRestitution;
}
}  // namespace

std::vector<Rigidbody2D*> BuildPileScene(const std::vector<PileCircle>& pile) {
    const PileContainer box;
    const float half = box.width * 0.5f, t = box.thickness;
    // With the default width 6 and thickness 1 the floor is 8 wide and centred at y = -0.5,
    // reaching under both walls so the corners are closed. The side walls are centred at x = ±3.5.
    AddWall("Floor", {0, -t * 0.5f}, {box.width + 2 * t, t});
    AddWall("LeftWall", {-half - t * 0.5f, box.height * 0.5f}, {t, box.height});
    AddWall("RightWall", {half + t * 0.5f, box.height * 0.5f}, {t, box.height});
    std::vector<Rigidbody2D*> bodies;
    for (const PileCircle& c : pile) {
        GameObject* candy = GameObject::Create("Candy");
        candy->transform.localPosition = {c.x, c.y, 0};
        candy->transform.SetUniformScale(c.scale);
        auto* body = candy->AddComponent<Rigidbody2D>();
        body->angularDamping = PileSpec::kAngularDamping;
        body->SetMass(c.mass);
        auto* circle = candy->AddComponent<CircleCollider2D>();
        // Local radius: the object's scale brings it to c.radius, as 0.5 × 0.2 = 0.1. Using
        // c.radius here would shrink the candy twice.
        circle->radius = 0.5f;
        circle->friction = PileSpec::kFriction;
        circle->bounciness = PileSpec::kRestitution;
        bodies.push_back(body);
    }
    return bodies;
}
