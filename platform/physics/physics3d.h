// Rays through the world and the few 3D colliders they can hit: a box or a sphere on a
// scene object, tested against a ray from the camera (a tap on a world decoration). No
// bodies and no simulation; the 2D physics of the board lives in physics2d.h.
#pragma once

#include <limits>

#include "platform/base/vector.h"
#include "platform/scene/component.h"

// A shape a ray can hit; it follows its object's position, rotation about z and scale.
class Collider : public Component {
  public:
    Vector3 center;  // in the object's own space

    // The distance along the ray to where it enters the shape, when it does (a ray that
    // starts inside hits at distance 0).
    virtual bool Intersect(const Ray& ray, float& distance) const = 0;
};

class BoxCollider : public Collider {
  public:
    Vector3 size{1, 1, 1};  // before the object's scale; a zero depth makes a flat card
    bool Intersect(const Ray& ray, float& distance) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;  // before the object's scale (the largest of its three axes)
    bool Intersect(const Ray& ray, float& distance) const override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

class Physics {
  public:
    // The nearest enabled collider on an active object that the ray hits within
    // maxDistance; false (and hit untouched) when there is none.
    static bool Raycast(const Ray& ray, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity());
};
