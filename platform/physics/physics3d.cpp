// Ray tests against boxes (slabs in the box's own turned frame) and spheres.
#include "platform/physics/physics3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace {
// Turns a vector about z by the given degrees.
Vector3 TurnZ(Vector3 v, float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
}  // namespace

bool BoxCollider::Intersect(const Ray& ray, float& distance) const {
    const Transform& t = transform();
    const Vector3 scale = t.lossyScale();
    const Vector3 half{std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f,
                       std::fabs(size.z * scale.z) * 0.5f};
    // Into the box's frame: its centre at the origin, its sides along the axes.
    const float turn = t.rotation();
    const Vector3 o = TurnZ(ray.origin - t.TransformPoint(center), -turn);
    const Vector3 d = TurnZ(ray.direction, -turn);
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {half.x, half.y, half.z};
    float enter = 0, leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (ds[axis] == 0) {
            // Parallel to this pair of sides: inside the slab or never.
            if (std::fabs(os[axis]) > hs[axis]) return false;
            continue;
        }
        float a = (-hs[axis] - os[axis]) / ds[axis], b = (hs[axis] - os[axis]) / ds[axis];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return false;
    }
    distance = enter;
    return true;
}

bool SphereCollider::Intersect(const Ray& ray, float& distance) const {
    const Transform& t = transform();
    const Vector3 s = t.lossyScale();
    const float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vector3 toCenter = t.TransformPoint(center) - ray.origin;
    const float along = Dot(toCenter, ray.direction);
    const float miss2 = Dot(toCenter, toCenter) - along * along;  // squared distance of the pass
    if (miss2 > r * r) return false;
    const float half = std::sqrt(r * r - miss2);
    const float far = along + half;
    if (far < 0) return false;  // wholly behind the ray's start
    distance = std::max(0.0f, along - half);
    return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    bool found = false;
    for (Collider* c : FindObjectsOfType<Collider>()) {
        if (!c->isActiveAndEnabled()) continue;
        float d = 0;
        if (!c->Intersect(ray, d) || d > maxDistance || (found && d >= hit.distance)) continue;
        found = true;
        hit.collider = c;
        hit.distance = d;
        hit.point = ray.GetPoint(d);
    }
    return found;
}
