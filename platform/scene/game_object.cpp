// Scene objects: placement through the parent chain, activation down the hierarchy,
// re-parenting and lookups.
#include "platform/scene/game_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/time.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {
// World placement is worked out on demand: a Transform holds only local values, and world queries
// walk up the parent_ chain. Ownership runs downward through unique_ptr lists, the scene's roots_
// and each object's children_, so re-parenting moves an entry between lists and then resets
// parent_. Changes of active state compare activeInHierarchy before and after, and reach the
// engine only on a real flip. Component hands activation, coroutines and timed calls to Engine.
Vector3 Rotate(Vector3 v, float degrees) {
    if (degrees == 0) return v;
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    // Counter-clockwise about z: (1, 0) turned by 90 degrees becomes (0, 1), and z passes through.
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// An axis scaled to zero gives 0 here rather than infinity or NaN, which would spread into local
// positions and scales.
float SafeDiv(float a, float b) {
    return b == 0 ? 0 : a / b;
}
}  // namespace

// TransformPoint asks the parent for its own position, so this recurses to the root. A parent at
// (10, 0) turned 90 degrees with scale 2 puts local (1, 0) at (10, 2): scaled to (2, 0), turned to
// (0, 2), then shifted.
Vector3 Transform::position() const {
    const GameObject* p = owner_->parent();
    return p ? p->transform.TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vector3 world) {
    const GameObject* p = owner_->parent();
    localPosition = p ? p->transform.InverseTransformPoint(world) : world;
}

// Angles add up without wrapping, so 270 under a parent at 180 reads 450.
float Transform::rotation() const {
    float r = localRotation;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        r += p->transform.localRotation;
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    const GameObject* p = owner_->parent();
    localRotation = worldDegrees - (p ? p->transform.rotation() : 0.0f);
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        s = Vector3::Scale(s, p->transform.localScale);
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    return position() + Rotate(Vector3::Scale(local, lossyScale()), rotation());
}

// Undoes TransformPoint in reverse order: shift, turn back, then divide by the scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 v = Rotate(world - position(), -rotation());
    const Vector3 s = lossyScale();
    return {SafeDiv(v.x, s.x), SafeDiv(v.y, s.y), SafeDiv(v.z, s.z)};
}

GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {}

// Left to the implicit order, components_, declared last, would be destroyed first.
GameObject::~GameObject() {
    // Children go before components so that nothing below outlives what it hangs on.
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Read before the flag changes. Under an inactive ancestor the state is false before and
    // after, so only the flag is stored.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive || !scene_) return;
    Engine& engine = Engine::Get();
    // Visit the objects whose state flips: this one and the descendants whose own
    // flag lets the change through.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // The size is read again on each pass and no iterator is held, so the loop stays valid if
        // a call attaches another component to this object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (now)
                engine.ActivateComponent(c);
            else
                engine.DeactivateComponent(c);
        }
        // Pushed in reverse so that the stack pops children in list order. A child switched off
        // itself is skipped with its whole subtree, whose state did not change.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            if ((*it)->activeSelf_) stack.push_back(it->get());
        }
    }
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays, int index) {
    for (GameObject* p = newParent; p; p = p->parent_) {
        if (p == this) return;  // would make a loop
    }
    // World values depend on parent_, so they and the active state are taken before the move.
    const Vector3 worldPos = transform.position();
    const float worldRot = transform.rotation();
    const Vector3 worldScale = transform.lossyScale();
    const bool wasActive = activeInHierarchy();

    std::vector<std::unique_ptr<GameObject>>* from =
        parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    std::unique_ptr<GameObject> self;
    if (from) {
        auto it = std::find_if(from->begin(), from->end(),
                               [this](const auto& p) { return p.get() == this; });
        if (it != from->end()) {
            // Ownership leaves the list before the erase; erasing a filled slot would delete this
            // object.
            self = std::move(*it);
            from->erase(it);
        }
    }
    if (!self) return;  // not in a scene

    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (!targetScene && Engine::Get().HasActiveScene()) targetScene = &Engine::Get().ActiveScene();
    auto& to = newParent ? newParent->children_ : targetScene->roots_;
    // The index counts positions after the removal: moving A to 1 in A, B, C gives B, A, C.
    if (index < 0 || index > static_cast<int>(to.size())) index = static_cast<int>(to.size());
    to.insert(to.begin() + index, std::move(self));
    parent_ = newParent;

    if (worldPositionStays) {
        transform.SetPosition(worldPos);
        transform.SetRotation(worldRot);
        // With a world scale of 2 under a parent scale of 4, localScale becomes 0.5.
        const Vector3 ps = newParent ? newParent->transform.lossyScale() : Vector3::One();
        transform.localScale = {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y),
                                SafeDiv(worldScale.z, ps.z)};
    }
    if (scene_) PropagateActive(wasActive);
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

GameObject* GameObject::FindChild(const std::string& childName) const {
    for (const auto& c : children_) {
        if (c->name == childName) return c.get();
    }
    return nullptr;
}

// "A/B" looks up A among the children, then B among A's children, and a missing step gives null.
// An empty part, as after a trailing slash, looks for a child with an empty name.
GameObject* GameObject::FindPath(const std::string& slashPath) const {
    const GameObject* o = this;
    size_t start = 0;
    while (o && start <= slashPath.size()) {
        const size_t end = slashPath.find('/', start);
        const std::string part =
            slashPath.substr(start, end == std::string::npos ? end : end - start);
        o = o->FindChild(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return const_cast<GameObject*>(o);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    if (scene_) {
        Engine& engine = Engine::Get();
        engine.RegisterComponent(raw);
        if (engine.Building())
            engine.QueueAwake(raw);
        else
            engine.ActivateComponent(raw);
    }
    return raw;
}

GameObject* GameObject::Create(const std::string& objectName, GameObject* parent) {
    Engine& engine = Engine::Get();
    auto obj = std::make_unique<GameObject>(objectName);
    GameObject* raw = obj.get();
    if (parent) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        parent->children_.push_back(std::move(obj));
    } else {
        Scene& scene = engine.ActiveScene();
        raw->scene_ = &scene;
        scene.roots_.push_back(std::move(obj));
    }
    return raw;
}

// Depth-first in hierarchy order, so the first of several equal names wins. Testing activeSelf_
// alone is enough, since an inactive object's children are not pushed.
GameObject* GameObject::Find(const std::string& objectName) {
    Engine& engine = Engine::Get();
    if (!engine.HasActiveScene()) return nullptr;
    std::vector<GameObject*> stack;
    const auto& roots = engine.ActiveScene().roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf_) continue;
        if (o->name == objectName) return o;
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

Transform& Component::transform() const {
    return owner_->transform;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The new flag is kept in any case, but the engine hears of it only for an undestroyed
    // component on an object in a scene.
    if (!owner_ || !owner_->scene_ || destroyed_) return;
    if (on)
        Engine::Get().ActivateComponent(this);
    else
        Engine::Get().DeactivateComponent(this);
}

void Component::StartCoroutine(Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    // Release has given up the handle, so a destroyed component must free the coroutine frame
    // here.
    if (destroyed_) {
        h.destroy();
        return;
    }
    Engine::Get().AddRoutine(this, h);
}

void Component::StopAllCoroutines() {
    Engine::Get().StopRoutines(this);
}

void Component::Invoke(std::function<void()> fn, float seconds) {
    // The deadline is absolute: at time 12.5 a delay of 2 is passed on as 14.5.
    Engine::Get().AddInvoke(this, std::move(fn), Time::time + seconds);
}

void Component::CancelInvokes() {
    Engine::Get().CancelInvokes(this);
}
