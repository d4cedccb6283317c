// Scene objects: name, tag, active flag, parent and ordered children, a transform and
// components. The scene owns root objects, an object owns its children and components.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/vector.h"
#include "platform/scene/object.h"

class Component;
class GameObject;
class Scene;

// Local placement relative to the parent: position, rotation about z (degrees) and a
// per-axis scale. World values are derived through the parent chain.
class Transform {
  public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    Vector3 localPosition;
    float localRotation = 0;  // degrees, counter-clockwise
    Vector3 localScale = Vector3::One();

    Vector3 position() const;         // world position
    void SetPosition(Vector3 world);  // keeps the parent, changes localPosition
    float rotation() const;           // world rotation in degrees
    void SetRotation(float worldDegrees);
    Vector3 lossyScale() const;  // world scale (product of the chain)
    void SetUniformScale(float s) { localScale = {s, s, s}; }

    Vector3 TransformPoint(Vector3 local) const;  // this object's space to world
    Vector3 InverseTransformPoint(Vector3 world) const;

    GameObject* gameObject() const { return owner_; }

  private:
    GameObject* owner_;
};

class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Transform transform{this};

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Runs OnEnable/OnDisable (and Awake the first time) down the hierarchy as needed.
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    // Moves this object under another (null: the scene root), at the given index
    // (-1: last). With worldPositionStays the world position, rotation and scale stay.
    void SetParent(GameObject* newParent, bool worldPositionStays = true, int index = -1);
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int index) const;  // null when out of range
    int GetSiblingIndex() const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject* FindChild(const std::string& childName) const;  // direct child by name
    GameObject* FindPath(const std::string& slashPath) const;   // "A/B/C" below this object

    Scene* scene() const { return scene_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Creates an object in the active scene (under parent when given).
    static GameObject* Create(const std::string& name, GameObject* parent = nullptr);
    // Finds an active object by name in the loaded scenes; null when none.
    static GameObject* Find(const std::string& name);

    bool IsPendingDestroy() const { return pendingDestroy_; }
    // Changes whenever a component is added to or removed from any object, so what is
    // derived from an object's components can be kept until then.
    static unsigned long componentsVersion() { return componentsVersion_; }

  private:
    friend class Scene;
    friend class Component;
    friend class Engine;
    friend class CloneBuilder;
    friend void DontDestroyOnLoad(GameObject*);

    Component* AttachComponent(std::unique_ptr<Component> c);
    void PropagateActive(bool wasActive);

    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    bool survivesSceneChange_ = false;
    static inline unsigned long componentsVersion_ = 1;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

#include "platform/scene/component.h"

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    // A hook the class does not override names Component's own member.
    c->hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    c->hasFixedUpdate_ = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
    c->hearsEnter_ =
        !std::is_same_v<decltype(&T::OnCollisionEnter2D), void (Component::*)(const Collision2D&)>;
    c->hearsStay_ =
        !std::is_same_v<decltype(&T::OnCollisionStay2D), void (Component::*)(const Collision2D&)>;
    c->copier_ = [](const Component& from) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(from));
    };
    return static_cast<T*>(AttachComponent(std::move(c)));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const auto& child : children_) {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}
