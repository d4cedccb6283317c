// Scenes: builders registered by name, the active scene, swaps at the end of the frame,
// background loads with activation held back, and objects that survive a swap.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/scene/game_object.h"

class Preparation;

// A per-scene service the engine drives (the physics world is one).
class SceneSystem {
  public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float dt) = 0;
};

class Scene {
  public:
    explicit Scene(std::string sceneName) : name(std::move(sceneName)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string name;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    GameObject* FindRoot(const std::string& rootName) const;

    // The scene's physics world, when anything in it uses physics.
    std::unique_ptr<SceneSystem> physics;

  private:
    friend class GameObject;
    friend class Engine;
    friend class CloneBuilder;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

struct AsyncOperation {
    float progress = 0;  // 0..1; holds at 0.9 while activation is held back
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneManager {
  public:
    using Builder = std::function<void(Scene&)>;
    // Adds the jobs that ready what a scene loaded in the background will need (its
    // pictures, fonts, sounds). The scene is built and held back when it is handed over:
    // its objects can be looked at, but nothing in it is awake yet.
    using Preparer = std::function<void(const Scene& held, Preparation& work)>;

    static void RegisterScene(const std::string& name, Builder builder);
    static bool HasScene(const std::string& name);
    // Every registered name, in the order first registered (the program's default start).
    static std::vector<std::string> SceneNames();
    // Swaps to the named scene at the end of this frame; code after the call still runs.
    static void LoadScene(const std::string& name);
    // At the end of this frame the scene is built held back; its preparation (every
    // preparer's jobs and each of its components' Prepare) then runs over the following
    // frames, the progress rising to 0.9 with the share of the work done. It becomes the
    // active scene once prepared and allowSceneActivation is set. A held load whose
    // operation nobody keeps any more is dropped, since nobody can release it.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Preparers run in the order added; the id removes one (a window that closes).
    static int AddPreparer(Preparer preparer);
    static void RemovePreparer(int id);
    static const Scene& GetActiveScene();
    static const std::string& ActiveSceneName();
};

// Cloning, destroying and finding objects.
// Clones the whole hierarchy with its components; references inside the template are
// pointed at the clone. The clone keeps the template's local placement under parent
// (null: the scene root). active: -1 keeps the template's flag, 0 or 1 sets it.
GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, int active = -1);
// The same, placed at a world position and rotation (degrees).
GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation,
                        GameObject* parent = nullptr, int active = -1);
// Removal happens at the end of the frame, or after that many seconds of game time.
void Destroy(GameObject* object, float delaySeconds = 0);
void Destroy(Component* component);
// The root object (and its hierarchy) moves to every later scene.
void DontDestroyOnLoad(GameObject* object);

// The first live component of that type in the loaded scenes, in creation order.
template <class T>
T* FindObjectOfType();
template <class T>
std::vector<T*> FindObjectsOfType();

std::vector<Component*> AllLiveComponents();
// The live components the cast accepts, as its results; see Engine::LiveOfType.
const std::vector<void*>& LiveComponentsOfType(std::type_index type, void* (*cast)(Component*));

template <class T>
const std::vector<void*>& LiveOfType() {
    return LiveComponentsOfType(typeid(T),
                                [](Component* c) -> void* { return dynamic_cast<T*>(c); });
}

template <class T>
T* FindObjectOfType() {
    const std::vector<void*>& found = LiveOfType<T>();
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> FindObjectsOfType() {
    const std::vector<void*>& found = LiveOfType<T>();
    std::vector<T*> out;
    out.reserve(found.size());
    for (void* t : found) out.push_back(static_cast<T*>(t));
    return out;
}
