// The base of every behaviour. The engine calls the lifecycle hooks in the frame's
// order: Awake when created (or first activated), OnEnable/OnDisable as the component
// becomes live or not, Start before its first Update, FixedUpdate and the collision
// callbacks once per physics step, Update once per frame, OnDestroy when removed.
#pragma once

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/object.h"

class GameObject;
class Transform;
struct Collision2D;
class Routine;
class Preparation;

class Component : public Object {
  public:
    Component() = default;
    // Copies carry the layout's fields (done by the derived class's copy) and the
    // enabled flag; engine state starts afresh.
    Component(const Component& o)
        : Object(o),
          enabled_(o.enabled_),
          hasUpdate_(o.hasUpdate_),
          hasFixedUpdate_(o.hasFixedUpdate_),
          hearsEnter_(o.hearsEnter_),
          hearsStay_(o.hearsStay_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnCollisionStay2D(const Collision2D&) {}
    virtual void OnDestroy() {}
    // Heard while the component's scene is loaded in the background and held back, before
    // anything in it wakes: it may add jobs that ready what it will need at Start (see
    // SceneManager::LoadSceneAsync).
    virtual void Prepare(Preparation&) {}

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, awake and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    // Runs a timed routine: its first step runs now, later steps after each wait.
    // The routine ends with this component.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();
    // Calls fn once after the given seconds of game time, unless this component is gone.
    void Invoke(std::function<void()> fn, float seconds);
    void CancelInvokes();

    template <class T>
    T* GetComponent() const;

    // Whether the concrete class overrides each collision callback; the physics only
    // calls components that do.
    bool HearsCollisionEnter() const { return hearsEnter_; }
    bool HearsCollisionStay() const { return hearsStay_; }

  private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    friend class CloneBuilder;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool live_ = false;  // OnEnable has run without a matching OnDisable
    bool started_ = false;
    bool destroyed_ = false;  // OnDestroy has run
    std::size_t registryIndex_ = 0;
    std::size_t updateIndex_ = 0, fixedIndex_ = 0;
    // Which hooks the concrete class overrides (set when it is added), so the frame
    // loops call only the components that do something there.
    bool hasUpdate_ = true, hasFixedUpdate_ = true, hearsEnter_ = true, hearsStay_ = true;
    std::unique_ptr<Component> (*copier_)(const Component&) = nullptr;
};

#include "platform/scene/game_object.h"

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
