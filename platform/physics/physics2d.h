// 2D physics on Box2D: one world per scene (gravity -9.81, steps of 0.02 s), bodies
// whose mass is set explicitly and kept through scale changes, colliders that follow
// their object's world scale, and contacts delivered after each step: first touch to
// OnCollisionEnter2D, every later step while touching to OnCollisionStay2D. Changing
// bodies and colliders inside those handlers is safe.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/tween.h"

class b2Body;
class b2Fixture;
class Collider2D;
class Rigidbody2D;
class Camera;
class PhysicsWorld2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // this side's collider
    GameObject* gameObject = nullptr;     // the other collider's object
    Rigidbody2D* rigidbody = nullptr;     // the other body (null for a bare static collider)
};

class Rigidbody2D : public Component {
  public:
    Rigidbody2D() = default;
    Rigidbody2D(const Rigidbody2D& o);
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return type_; }
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }

    float mass() const { return mass_; }
    void SetMass(float mass);  // kept whatever the colliders' size

    float gravityScale = 1;
    bool freezeRotation = false;
    float linearDamping = 0;
    float angularDamping = 0.05f;

    Vector2 position() const;  // the body's world position
    float rotation() const;    // degrees
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);
    // Puts the body (and its object) at a world position now, keeping its velocity.
    void MovePosition(Vector2 world);
    // Moves the body to a world position over the given seconds (game time).
    TweenRef TweenPosition(Vector2 worldTo, float duration);
    bool IsAwake() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class Collider2D;
    friend class PhysicsWorld2D;
    b2Body* EnsureBody();
    void ApplyMass();

    RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
    float mass_ = 1;
    b2Body* body_ = nullptr;
    PhysicsWorld2D* world_ = nullptr;
    std::vector<Collider2D*> colliders_;
};

class Collider2D : public Component {
  public:
    Collider2D() = default;
    Collider2D(const Collider2D& o);
    ~Collider2D() override;

    Vector2 offset;
    float friction = 0.4f;
    float bounciness = 0;
    bool isTrigger = false;

    Rigidbody2D* attachedRigidbody() const { return rigidbody_; }
    bool HasShapes() const { return !fixtures_.empty(); }
    bool OverlapPoint(Vector2 world) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Rebuilds the shapes after a change of size or points made in code.
    void Refresh();

  protected:
    // Adds this collider's Box2D shapes to the body at the given world scale.
    virtual void BuildShapes(b2Body* body, Vector2 localOffset, Vector3 scale) = 0;
    // Changes the existing shapes in place for a new scale, so touching contacts go on;
    // false when the shape must be built again.
    virtual bool ResizeShapes(Vector2 localOffset, Vector3 scale) { return false; }
    void AddFixture(b2Body* body, const void* shape);
    const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }

  private:
    friend class PhysicsWorld2D;
    friend class Rigidbody2D;
    void Attach();
    void Detach();
    // The components on this object that hear first touches (enter) or still-touching
    // contacts, kept until components change.
    void FindListeners();
    const std::vector<Component*>& Listeners(bool enter) {
        if (listenersVersion_ != GameObject::componentsVersion()) FindListeners();
        return enter ? enterListeners_ : stayListeners_;
    }
    bool HearsStays() { return !Listeners(false).empty(); }

    std::vector<b2Fixture*> fixtures_;
    std::vector<Component*> enterListeners_, stayListeners_;
    unsigned long listenersVersion_ = 0;
    Rigidbody2D* rigidbody_ = nullptr;
    b2Body* ownBody_ = nullptr;  // a static body of its own when there is no Rigidbody2D
    Vector3 builtScale_;
    PhysicsWorld2D* world_ = nullptr;
    size_t worldIndex_ = 0;
    bool needsRebuild_ = false;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;  // before the object's scale
  protected:
    void BuildShapes(b2Body* body, Vector2 localOffset, Vector3 scale) override;
    bool ResizeShapes(Vector2 localOffset, Vector3 scale) override;
};

class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1, 1};

  protected:
    void BuildShapes(b2Body* body, Vector2 localOffset, Vector3 scale) override;
    bool ResizeShapes(Vector2 localOffset, Vector3 scale) override;
};

class PolygonCollider2D : public Collider2D {
  public:
    std::vector<Vector2> points;  // convex, counter-clockwise, at most 8
  protected:
    void BuildShapes(b2Body* body, Vector2 localOffset, Vector3 scale) override;
};

class EdgeCollider2D : public Collider2D {
  public:
    std::vector<Vector2> points;  // an open chain
  protected:
    void BuildShapes(b2Body* body, Vector2 localOffset, Vector3 scale) override;
};

class Physics2D {
  public:
    static inline bool allowSleeping = true;
    // Box2D's time-of-impact pass keeps fast, thin bodies from passing through walls. The
    // game's bodies are round candies and its walls thick boxes, and no candy moves far
    // enough in one step to cross one, so the pass (most of the cost of a deep pile) is off.
    static inline bool continuousCollision = false;
    static inline int velocityIterations = 8;
    static inline int positionIterations = 3;
    static constexpr float kGravity = -9.81f;

    // The first collider under a world point (the top-most drawn first is not known
    // here; among overlapping colliders the one found first wins).
    static Collider2D* OverlapPoint(Vector2 world);
    // The 2D ray from the camera through a screen point: the collider under that point.
    static Collider2D* GetRayIntersection(const Camera& camera, Vector2 screen);
};
