// The Box2D side of the physics components. Box2D forbids changing the world inside its
// callbacks, so touches are recorded during the step (first touches, and the list of
// every touching contact) and delivered after it.
//
// Kept as one file a little over 600 lines: the world, the bodies, the colliders and the
// queries all work on the Box2D world class defined here, which no other file may see.
#include "platform/physics/physics2d.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {
constexpr float kDegPerRad = 180.0f / std::numbers::pi_v<float>;

b2BodyType ToBox2D(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

std::uint64_t PairKey(const Collider2D* a, const Collider2D* b) {
    auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    if (x > y) std::swap(x, y);
    return static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y);
}
}  // namespace

// One Box2D world for a scene, with the links between bodies and scene objects.
class PhysicsWorld2D : public SceneSystem, public b2ContactListener {
  public:
    PhysicsWorld2D() : world(b2Vec2(0, Physics2D::kGravity)) { world.SetContactListener(this); }

    static PhysicsWorld2D& Of(Scene& scene) {
        if (!scene.physics) scene.physics = std::make_unique<PhysicsWorld2D>();
        return static_cast<PhysicsWorld2D&>(*scene.physics);
    }
    static PhysicsWorld2D* Find() {
        Engine& e = Engine::Get();
        if (!e.HasActiveScene() || !e.ActiveScene().physics) return nullptr;
        return static_cast<PhysicsWorld2D*>(e.ActiveScene().physics.get());
    }

    struct BodyLink {
        b2Body* body;
        GameObject* object;
        b2Vec2 lastPosition;
        float lastAngle;
    };

    b2Body* CreateBody(GameObject* object, RigidbodyType2D type) {
        b2BodyDef def;
        def.type = ToBox2D(type);
        const Vector3 p = object->transform.position();
        def.position.Set(p.x, p.y);
        def.angle = object->transform.rotation() / kDegPerRad;
        b2Body* body = world.CreateBody(&def);
        body->GetUserData().pointer = links.size();
        links.push_back({body, object, def.position, def.angle});
        return body;
    }

    void DestroyBody(b2Body* body) {
        const size_t i = body->GetUserData().pointer;
        if (i < links.size() && links[i].body == body) {
            links[i] = links.back();
            links[i].body->GetUserData().pointer = i;
            links.pop_back();
        }
        world.DestroyBody(body);
    }

    void AddCollider(Collider2D* c) {
        c->worldIndex_ = colliders.size();
        colliders.push_back(c);
    }
    void RemoveCollider(Collider2D* c) {
        const size_t i = c->worldIndex_;
        if (i < colliders.size() && colliders[i] == c) {
            colliders[i] = colliders.back();
            colliders[i]->worldIndex_ = i;
            colliders.pop_back();
        }
    }

    void FixedStep(float dt) override;

    void BeginContact(b2Contact* contact) override {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (!a || !b || a == b) return;
        const bool several = a->fixtures_.size() > 1 || b->fixtures_.size() > 1;
        touchIndex[contact] = touching.size();
        touching.push_back({contact, a, b, step, several});
        // A collider of several fixtures (an edge chain) is one collider for the game: a
        // new touch through another of its fixtures is no first touch.
        if (several && AlreadyTouching(contact, a, b)) return;
        if (beginKeys.insert(PairKey(a, b)).second) begins.push_back({a, b});
    }

    // Also called outside the step, when a body, fixture or contact goes.
    void EndContact(b2Contact* contact) override {
        const auto it = touchIndex.find(contact);
        if (it == touchIndex.end()) return;
        const size_t i = it->second;
        touchIndex.erase(it);
        if (i + 1 < touching.size()) {
            touching[i] = touching.back();
            touchIndex[touching[i].contact] = i;
        }
        touching.pop_back();
    }

    static bool AlreadyTouching(b2Contact* contact, const Collider2D* a, const Collider2D* b) {
        for (b2ContactEdge* e = contact->GetFixtureA()->GetBody()->GetContactList(); e;
             e = e->next) {
            b2Contact* other = e->contact;
            if (other == contact || !other->IsTouching()) continue;
            const Collider2D* x = ColliderOf(other->GetFixtureA());
            const Collider2D* y = ColliderOf(other->GetFixtureB());
            if ((x == a && y == b) || (x == b && y == a)) return true;
        }
        return false;
    }

    b2World world;
    std::vector<BodyLink> links;
    std::vector<Collider2D*> colliders;

  private:
    void PushTransforms();
    void ReadBack();
    void Dispatch();
    static void Deliver(Collider2D* self, Collider2D* other, bool enter);
    static void DeliverPair(Collider2D* a, Collider2D* b, bool enter);

    struct Pair {
        Collider2D* a;
        Collider2D* b;
        bool several = false;  // the pair may come through more than one contact
    };
    // Every touching contact, kept from Box2D's begin and end reports, so a step's
    // still-touching contacts are read from a packed list instead of Box2D's contact list
    // (which also holds every pair whose bounds merely overlap).
    struct Touch {
        b2Contact* contact;
        Collider2D* a;
        Collider2D* b;
        unsigned long began;  // the step of the first touch
        bool several;
    };
    std::vector<Touch> touching;
    std::unordered_map<const b2Contact*, size_t> touchIndex;
    unsigned long step = 0;  // steps taken, counting from 1
    std::vector<Pair> begins;
    std::unordered_set<std::uint64_t> beginKeys;
    std::vector<Pair> stays;
    std::unordered_set<std::uint64_t> seenSeveral;
};

void PhysicsWorld2D::PushTransforms() {
    // Scale first: a collider follows its object's world scale.
    for (size_t i = 0; i < colliders.size(); ++i) {
        Collider2D* c = colliders[i];
        if (c->needsRebuild_ || !(c->gameObject()->transform.lossyScale() == c->builtScale_)) {
            c->needsRebuild_ = false;
            c->Refresh();
        }
    }
    // Objects moved by code since the last step carry their bodies along.
    for (BodyLink& link : links) {
        const Vector3 p = link.object->transform.position();
        const float angle = link.object->transform.rotation() / kDegPerRad;
        if (p.x != link.lastPosition.x || p.y != link.lastPosition.y || angle != link.lastAngle) {
            link.body->SetTransform(b2Vec2(p.x, p.y), angle);
            link.body->SetAwake(true);
            link.lastPosition.Set(p.x, p.y);
            link.lastAngle = angle;
        }
    }
}

void PhysicsWorld2D::ReadBack() {
    for (BodyLink& link : links) {
        b2Body* b = link.body;
        if (b->GetType() == b2_staticBody || !b->IsAwake()) continue;
        const b2Vec2 p = b->GetPosition();
        const float angle = b->GetAngle();
        if (p.x == link.lastPosition.x && p.y == link.lastPosition.y && angle == link.lastAngle)
            continue;
        Transform& t = link.object->transform;
        t.SetPosition(Vector3(p.x, p.y, t.position().z));
        t.SetRotation(angle * kDegPerRad);
        // Keep what the transform reads back, not Box2D's values: radians to degrees and
        // back (or through a parent) may differ in the last bit, and PushTransforms would
        // take that for a move by code, teleport the body and keep it from sleeping.
        const Vector3 now = t.position();
        link.lastPosition.Set(now.x, now.y);
        link.lastAngle = t.rotation() / kDegPerRad;
    }
}

namespace {
bool Deliverable(const Collider2D* c) {
    return c->isActiveAndEnabled() && c->HasShapes();
}
}  // namespace

void PhysicsWorld2D::Deliver(Collider2D* self, Collider2D* other, bool enter) {
    const std::vector<Component*>& listeners = self->Listeners(enter);
    if (listeners.empty()) return;
    Collision2D info;
    info.collider = other;
    info.otherCollider = self;
    info.gameObject = other->gameObject();
    info.rigidbody = other->attachedRigidbody();
    // A handler may add components; the list stays as it was until the next delivery.
    for (size_t i = 0, n = listeners.size(); i < n; ++i) {
        Component* c = listeners[i];
        if (!c->isActiveAndEnabled()) continue;
        if (enter)
            c->OnCollisionEnter2D(info);
        else
            c->OnCollisionStay2D(info);
        if (!Deliverable(self) || !Deliverable(other)) return;  // a handler ended the contact
    }
}

void PhysicsWorld2D::DeliverPair(Collider2D* a, Collider2D* b, bool enter) {
    if (!Deliverable(a) || !Deliverable(b) || a->isTrigger || b->isTrigger) return;
    Deliver(a, b, enter);
    if (Deliverable(a) && Deliverable(b)) Deliver(b, a, enter);
}

void PhysicsWorld2D::Dispatch() {
    // Collider components live until the end of the frame, so the raw pointers taken
    // during the step stay valid here even if a handler disables or destroys them. The
    // handlers may end contacts (and so change the touching list): work from a copy.
    stays.clear();
    for (const Touch& t : touching) {
        // This step's first touches go out as such, not as stays too.
        if (t.began == step) continue;
        if (!t.a->HearsStays() && !t.b->HearsStays()) continue;
        stays.push_back({t.a, t.b, t.several});
    }
    std::vector<Pair> firsts;
    firsts.swap(begins);
    beginKeys.clear();
    for (const Pair& p : firsts) DeliverPair(p.a, p.b, true);
    // A pair made of several contacts is one contact for the game.
    seenSeveral.clear();
    for (const Pair& p : stays) {
        if (p.several && !seenSeveral.insert(PairKey(p.a, p.b)).second) continue;
        DeliverPair(p.a, p.b, false);
    }
}

void PhysicsWorld2D::FixedStep(float dt) {
    world.SetAllowSleeping(Physics2D::allowSleeping);
    world.SetContinuousPhysics(Physics2D::continuousCollision);
    PushTransforms();
    begins.clear();
    beginKeys.clear();
    ++step;
    world.Step(dt, Physics2D::velocityIterations, Physics2D::positionIterations);
    ReadBack();
    // Keys of this step's first touches stay until Dispatch has skipped them as stays.
    Dispatch();
}

// --- Rigidbody2D ------------------------------------------------------------------------

Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Component(o),
      gravityScale(o.gravityScale),
      freezeRotation(o.freezeRotation),
      linearDamping(o.linearDamping),
      angularDamping(o.angularDamping),
      type_(o.type_),
      mass_(o.mass_) {}

Rigidbody2D::~Rigidbody2D() {
    OnDestroy();
}

b2Body* Rigidbody2D::EnsureBody() {
    if (body_ || !gameObject() || !gameObject()->scene()) return body_;
    world_ = &PhysicsWorld2D::Of(*gameObject()->scene());
    body_ = world_->CreateBody(gameObject(), type_);
    body_->SetGravityScale(gravityScale);
    body_->SetFixedRotation(freezeRotation);
    body_->SetLinearDamping(linearDamping);
    body_->SetAngularDamping(angularDamping);
    body_->SetEnabled(false);  // until OnEnable
    ApplyMass();
    return body_;
}

void Rigidbody2D::ApplyMass() {
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    body_->ResetMassData();
    b2MassData md;
    body_->GetMassData(&md);
    if (md.mass > 0) {
        const float k = mass_ / md.mass;
        md.I *= k;
        md.mass = mass_;
    } else {
        md.mass = mass_;
        md.I = mass_ * 0.1f;
    }
    body_->SetMassData(&md);
}

void Rigidbody2D::Awake() {
    EnsureBody();
}

void Rigidbody2D::OnEnable() {
    if (!EnsureBody()) return;
    const Vector3 p = transform().position();
    body_->SetTransform(b2Vec2(p.x, p.y), transform().rotation() / kDegPerRad);
    body_->SetEnabled(true);
    body_->SetAwake(true);
}

void Rigidbody2D::OnDisable() {
    if (body_) body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() {
    if (!body_) return;
    for (Collider2D* c : colliders_) {
        c->fixtures_.clear();  // Box2D frees them with the body
        c->rigidbody_ = nullptr;
    }
    colliders_.clear();
    world_->DestroyBody(body_);
    body_ = nullptr;
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    type_ = type;
    if (!body_) return;
    body_->SetType(ToBox2D(type));
    if (type == RigidbodyType2D::Kinematic) {
        body_->SetLinearVelocity(b2Vec2(0, 0));
        body_->SetAngularVelocity(0);
    }
    ApplyMass();
    body_->SetAwake(true);
}

void Rigidbody2D::SetMass(float mass) {
    mass_ = mass;
    ApplyMass();
}

Vector2 Rigidbody2D::position() const {
    if (!body_) return transform().position().xy();
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    return body_ ? body_->GetAngle() * kDegPerRad : transform().rotation();
}

Vector2 Rigidbody2D::velocity() const {
    if (!body_) return {};
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kDegPerRad : 0;
}

void Rigidbody2D::SetAngularVelocity(float d) {
    if (body_) body_->SetAngularVelocity(d / kDegPerRad);
}

void Rigidbody2D::MovePosition(Vector2 world) {
    Transform& t = transform();
    t.SetPosition(Vector3(world.x, world.y, t.position().z));
    if (!body_) return;
    body_->SetTransform(b2Vec2(world.x, world.y), body_->GetAngle());
    body_->SetAwake(true);
    const size_t i = body_->GetUserData().pointer;
    if (world_ && i < world_->links.size() && world_->links[i].body == body_)
        world_->links[i].lastPosition.Set(world.x, world.y);
}

TweenRef Rigidbody2D::TweenPosition(Vector2 worldTo, float duration) {
    const Vector2 from = position();
    Ref<Rigidbody2D> self(this);
    return Tween::Value(gameObject(), Vector3(from), Vector3(worldTo), duration, [self](Vector3 v) {
        if (self) self->MovePosition(v.xy());
    });
}

bool Rigidbody2D::IsAwake() const {
    return body_ && body_->IsAwake();
}

// --- colliders ----------------------------------------------------------------------------

Collider2D::Collider2D(const Collider2D& o)
    : Component(o),
      offset(o.offset),
      friction(o.friction),
      bounciness(o.bounciness),
      isTrigger(o.isTrigger) {}

Collider2D::~Collider2D() {
    Detach();
}

void Collider2D::Awake() {}
void Collider2D::OnEnable() {
    Attach();
}
void Collider2D::OnDisable() {
    Detach();
}
void Collider2D::OnDestroy() {
    Detach();
}

void Collider2D::Attach() {
    if (!fixtures_.empty() || !gameObject() || !gameObject()->scene()) return;
    world_ = &PhysicsWorld2D::Of(*gameObject()->scene());
    b2Body* body = nullptr;
    Vector2 localOffset = offset;
    rigidbody_ = gameObject()->GetComponentInParent<Rigidbody2D>();
    if (rigidbody_) {
        body = rigidbody_->EnsureBody();
        if (rigidbody_->gameObject() != gameObject()) {
            // A collider on a child sits at its place in the body's frame.
            const Vector3 local = rigidbody_->transform().InverseTransformPoint(
                transform().TransformPoint(Vector3(offset)));
            const Vector3 s = rigidbody_->transform().lossyScale();
            localOffset = {local.x * s.x, local.y * s.y};
        }
        rigidbody_->colliders_.push_back(this);
    } else {
        const Vector3 p = transform().position();
        ownBody_ = world_->CreateBody(gameObject(), RigidbodyType2D::Static);
        ownBody_->SetTransform(b2Vec2(p.x, p.y), transform().rotation() / kDegPerRad);
        body = ownBody_;
    }
    if (!body) return;
    builtScale_ = transform().lossyScale();
    BuildShapes(body, localOffset, builtScale_);
    if (rigidbody_) rigidbody_->ApplyMass();
    world_->AddCollider(this);
}

void Collider2D::Detach() {
    if (world_) world_->RemoveCollider(this);
    if (rigidbody_) {
        b2Body* body = rigidbody_->body_;
        for (b2Fixture* f : fixtures_) {
            if (body) body->DestroyFixture(f);
        }
        std::erase(rigidbody_->colliders_, this);
        fixtures_.clear();
        rigidbody_->ApplyMass();
        rigidbody_ = nullptr;
    }
    if (ownBody_) {
        fixtures_.clear();
        world_->DestroyBody(ownBody_);
        ownBody_ = nullptr;
    }
    fixtures_.clear();
}

void Collider2D::Refresh() {
    if (fixtures_.empty()) return;
    const Vector3 scale = transform().lossyScale();
    Vector2 localOffset = offset;
    if (rigidbody_ && rigidbody_->gameObject() == gameObject() &&
        ResizeShapes(localOffset, scale)) {
        builtScale_ = scale;
        b2Body* body = rigidbody_->body_;
        body->SetTransform(body->GetPosition(), body->GetAngle());  // refits the broad phase
        body->SetAwake(true);
        rigidbody_->ApplyMass();
        return;
    }
    Detach();
    Attach();
}

void Collider2D::FindListeners() {
    listenersVersion_ = GameObject::componentsVersion();
    enterListeners_.clear();
    stayListeners_.clear();
    for (const auto& c : gameObject()->components()) {
        if (c->HearsCollisionEnter()) enterListeners_.push_back(c.get());
        if (c->HearsCollisionStay()) stayListeners_.push_back(c.get());
    }
}

bool Collider2D::OverlapPoint(Vector2 world) const {
    for (b2Fixture* f : fixtures_) {
        if (f->TestPoint(b2Vec2(world.x, world.y))) return true;
    }
    return false;
}

void Collider2D::AddFixture(b2Body* body, const void* shape) {
    b2FixtureDef def;
    def.shape = static_cast<const b2Shape*>(shape);
    def.density = 1;
    def.friction = friction;
    def.restitution = bounciness;
    def.isSensor = isTrigger;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    fixtures_.push_back(body->CreateFixture(&def));
}

namespace {
float CircleScale(Vector3 s) {
    return std::max(std::fabs(s.x), std::fabs(s.y));
}
}  // namespace

void CircleCollider2D::BuildShapes(b2Body* body, Vector2 o, Vector3 scale) {
    b2CircleShape shape;
    shape.m_radius = std::max(radius * CircleScale(scale), 0.001f);
    shape.m_p.Set(o.x * scale.x, o.y * scale.y);
    AddFixture(body, &shape);
}

bool CircleCollider2D::ResizeShapes(Vector2 o, Vector3 scale) {
    if (fixtures().size() != 1) return false;
    auto* shape = static_cast<b2CircleShape*>(fixtures()[0]->GetShape());
    shape->m_radius = std::max(radius * CircleScale(scale), 0.001f);
    shape->m_p.Set(o.x * scale.x, o.y * scale.y);
    return true;
}

void BoxCollider2D::BuildShapes(b2Body* body, Vector2 o, Vector3 scale) {
    b2PolygonShape shape;
    shape.SetAsBox(std::max(std::fabs(size.x * scale.x) * 0.5f, 0.001f),
                   std::max(std::fabs(size.y * scale.y) * 0.5f, 0.001f),
                   b2Vec2(o.x * scale.x, o.y * scale.y), 0);
    AddFixture(body, &shape);
}

bool BoxCollider2D::ResizeShapes(Vector2 o, Vector3 scale) {
    if (fixtures().size() != 1) return false;
    auto* shape = static_cast<b2PolygonShape*>(fixtures()[0]->GetShape());
    shape->SetAsBox(std::max(std::fabs(size.x * scale.x) * 0.5f, 0.001f),
                    std::max(std::fabs(size.y * scale.y) * 0.5f, 0.001f),
                    b2Vec2(o.x * scale.x, o.y * scale.y), 0);
    return true;
}

void PolygonCollider2D::BuildShapes(b2Body* body, Vector2 o, Vector3 scale) {
    if (points.size() < 3) return;
    std::vector<b2Vec2> pts;
    for (size_t i = 0; i < points.size() && i < b2_maxPolygonVertices; ++i)
        pts.emplace_back((points[i].x + o.x) * scale.x, (points[i].y + o.y) * scale.y);
    b2PolygonShape shape;  // Box2D takes the convex hull of the points
    shape.Set(pts.data(), static_cast<int32>(pts.size()));
    AddFixture(body, &shape);
}

void EdgeCollider2D::BuildShapes(b2Body* body, Vector2 o, Vector3 scale) {
    if (points.size() < 2) return;
    std::vector<b2Vec2> pts;
    for (const Vector2& p : points) pts.emplace_back((p.x + o.x) * scale.x, (p.y + o.y) * scale.y);
    // Box2D refuses vertices closer than its linear slop; drop such repeats.
    std::vector<b2Vec2> clean{pts.front()};
    for (size_t i = 1; i < pts.size(); ++i) {
        if (b2DistanceSquared(pts[i], clean.back()) > b2_linearSlop * b2_linearSlop)
            clean.push_back(pts[i]);
    }
    if (clean.size() < 2) return;
    // One two-sided edge per segment: Box2D's chains collide from one side only, and a
    // floor drawn right to left would let candies fall through it.
    for (size_t i = 0; i + 1 < clean.size(); ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided(clean[i], clean[i + 1]);
        AddFixture(body, &edge);
    }
}

// --- queries -----------------------------------------------------------------------------

Collider2D* Physics2D::OverlapPoint(Vector2 p) {
    PhysicsWorld2D* w = PhysicsWorld2D::Find();
    if (!w) return nullptr;
    struct Query : b2QueryCallback {
        b2Vec2 point;
        Collider2D* found = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            if (!f->GetBody()->IsEnabled() || !f->TestPoint(point)) return true;
            found = ColliderOf(f);
            return found == nullptr;
        }
    } q;
    q.point.Set(p.x, p.y);
    b2AABB box;
    box.lowerBound.Set(p.x - 0.001f, p.y - 0.001f);
    box.upperBound.Set(p.x + 0.001f, p.y + 0.001f);
    w->world.QueryAABB(&q, box);
    return q.found;
}

Collider2D* Physics2D::GetRayIntersection(const Camera& camera, Vector2 screen) {
    return OverlapPoint(camera.ScreenToWorldPoint(Vector3(screen)).xy());
}
