// Small vector types for positions, scales and screen points.
#pragma once

#include <cmath>

// Float vectors in two and three dimensions, passed and returned by value, and a ray built on
// them. A Vector2 turns into a Vector3 implicitly with z at 0, while the way back is an explicit
// xy() that drops z. Equality compares the components exactly, with no tolerance.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // t is not clamped: from 2 to 6, 0.5 gives 4 and 1.5 gives 8.
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Left implicit so that a Vector2 can be passed or added where a Vector3 is expected.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 xy() const { return {x, y}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// A ray from a point along a direction: a tap through the camera into the world.
struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};  // unit length
    // The direction is not normalised here, so distance is in world units only while its length is
    // 1.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};
