// Copies of objects (Instantiate, with every component copied and its references into the
// copy remapped) and their removal (Destroy, now or after a delay; DontDestroyOnLoad).
#include <memory>

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {
// Builds a detached copy of an object tree, redirects the references inside it, then attaches it
// to a scene and wakes it. CloneTree copies just one object's name, tag and local transform; Copy
// adds the components and recurses into the children, noting each original and its copy in the
// shared CloneScope. Clone drives the order: copy, remap, set flag and placement, and finally
// Place, which hands ownership to the parent or the scene.
std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneScope& scope) {
    auto copy = std::make_unique<GameObject>(src.name);
    scope.Map(&src, copy.get());
    copy->tag = src.tag;
    copy->transform.localPosition = src.transform.localPosition;
    copy->transform.localRotation = src.transform.localRotation;
    copy->transform.localScale = src.transform.localScale;
    return copy;
}
}  // namespace

class CloneBuilder {
  public:
    static std::unique_ptr<GameObject> Copy(const GameObject& src, CloneScope& scope) {
        auto copy = CloneTree(src, scope);
        copy->activeSelf_ = src.activeSelf_;
        for (const auto& c : src.components_) {
            std::unique_ptr<Component> cc = c->copier_(*c);
            // The copier travels with the component, so a clone can itself serve as the template
            // of a further clone.
            cc->copier_ = c->copier_;
            cc->owner_ = copy.get();
            scope.Map(c.get(), cc.get());
            copy->components_.push_back(std::move(cc));
        }
        for (const auto& child : src.children_) {
            // The recursion shares one scope, since a child may refer to a sibling copied later;
            // references are resolved only after the whole tree exists.
            auto cchild = Copy(*child, scope);
            cchild->parent_ = copy.get();
            copy->children_.push_back(std::move(cchild));
        }
        return copy;
    }

    static GameObject* Place(std::unique_ptr<GameObject> obj, GameObject* parent) {
        Engine& engine = Engine::Get();
        // A parent decides the scene, which need not be the active one.
        Scene* scene = parent ? parent->scene_ : &engine.ActiveScene();
        GameObject* raw = obj.get();
        raw->parent_ = parent;
        if (parent)
            parent->children_.push_back(std::move(obj));
        else
            scene->roots_.push_back(std::move(obj));
        // Register everything first, then wake it up, as a scene load does.
        std::vector<GameObject*> order{raw};
        // Parents come before their children. The list grows while it is walked, so it is indexed;
        // an iterator would break when push_back reallocates.
        for (size_t i = 0; i < order.size(); ++i) {
            order[i]->scene_ = scene;
            for (const auto& child : order[i]->children_) order.push_back(child.get());
        }
        for (GameObject* o : order) {
            for (const auto& c : o->components_) engine.RegisterComponent(c.get());
        }
        for (GameObject* o : order) {
            // The size is read again on each pass, so a component appended during activation is
            // still reached.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (engine.Building())
                    engine.QueueAwake(c);
                else
                    engine.ActivateComponent(c);
            }
        }
        return raw;
    }

    static GameObject* Clone(const GameObject* original, GameObject* parent, int active,
                             const Vector3* position, float rotation) {
        if (!original) return nullptr;
        std::unique_ptr<GameObject> copy;
        {
            // The scope closes before Place runs, so Refs copied by waking components are not
            // noted in it.
            CloneScope scope;
            copy = Copy(*original, scope);
            scope.Remap();
        }
        if (active >= 0) copy->activeSelf_ = active != 0;
        if (position) {
            // Placed before it wakes up, so Awake sees the clone where it belongs.
            copy->parent_ = parent;
            copy->transform.SetPosition(*position);
            copy->transform.SetRotation(rotation);
            // Place sets the link for good, together with the owning entry in the parent's
            // children_.
            copy->parent_ = nullptr;
        }
        return Place(std::move(copy), parent);
    }
};

GameObject* Instantiate(const GameObject* original, GameObject* parent, int active) {
    return CloneBuilder::Clone(original, parent, active, nullptr, 0);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation,
                        GameObject* parent, int active) {
    return CloneBuilder::Clone(original, parent, active, &position, rotation);
}

void Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds > 0)
        Engine::Get().DestroyLater(object, delaySeconds);
    else
        Engine::Get().MarkForDestroy(object);
}

void Destroy(Component* component) {
    Engine::Get().MarkForDestroy(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Only the root carries the flag, so a call on a nested child keeps its entire hierarchy.
    GameObject* root = object;
    while (root->parent()) root = root->parent();
    root->survivesSceneChange_ = true;
}
