// The frame: input, physics steps, Start and Update, routines, delayed calls and
// tweens, end-of-frame removals and scene swaps. One thread runs all game logic; the
// host calls Frame() once per frame and then draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/signal.h"
#include "platform/scene/preparation.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene.h"

class PrefStore;

class Engine {
  public:
    static Engine& Get();

    // Resets everything: scenes, clocks, routines, tweens (tests start from here).
    void Reset();

    // One frame of unscaledDelta seconds of real time.
    void Frame(double unscaledDelta);

    Scene& ActiveScene();
    bool HasActiveScene() const { return activeScene_ != nullptr; }
    // How many scenes have become the active one so far (a scene loaded again counts anew).
    std::uint64_t ScenesLoaded() const { return scenesLoaded_; }
    // Builds a scene now, replacing the active one (used at start-up and by tests).
    void LoadSceneNow(const std::string& name);
    // True while a background load's preparation has work that has not ended.
    bool Preparing() const;
    // Seconds of real time from the end of this frame until the next thing the engine
    // keeps the time of is due: a routine waiting out seconds, a delayed call or removal.
    // 0 when something wants the next frame (a tween, a routine waiting a frame, a scene
    // load, a queued Start or removal); infinity when nothing is due. A window that shows
    // the same picture frame after frame rests this long (Update and FixedUpdate, which
    // the engine cannot see into, still get a frame now and then: the window's business).
    double SecondsUntilDue() const;

    // Hooks the platform installs: the UI event system runs first in the frame;
    // listeners hear every scene that becomes active.
    std::function<void()> inputPhase;
    // A recording played back hands the game what the player did where it happened: at
    // the start of a frame, before its clocks move (what came between two frames), and
    // right after the input phase (the player's button presses).
    std::function<void()> frameStart;
    std::function<void()> afterInput;
    // Hosts with a clock of their own (the window, the page) run frames of exactly 1/60 s
    // while this is set, as many as real time owes, so that a game played there steps as
    // it does headless and its recording plays back the same; framesPerDraw more of them
    // before each picture (a recording watched at 2x or 4x).
    bool steadyFrames = false;
    int framesPerDraw = 1;
    // Whether Frame is running (false between two frames, where the host's events land).
    bool InFrame() const { return inFrame_; }
    // Sets the game clock and empties the physics steps' accumulator, so that a game
    // started at this moment steps exactly as another one started the same way.
    void SetGameClock(double time);
    std::vector<std::function<void(const std::string&)>> sceneLoadedListeners;
    // Called at the end of every frame, after the removals and before a scene swap (a
    // service that settles work of other threads once a frame). Returns an id for removal.
    int AddEndOfFrameListener(std::function<void()> listener);
    void RemoveEndOfFrameListener(int id);

    // The preference store written at the end of each frame that changed it.
    PrefStore* prefs = nullptr;
    // Set by a host that writes the store itself once the frame is on screen (the window),
    // so that a synced write is never time a frame waits for; Frame then leaves it alone.
    bool hostSavesPrefs = false;

    // At most this many physics steps per frame, so a long stall does not snowball.
    int maxStepsPerFrame = 8;

    // Internal services used by the object model.
    void RegisterComponent(Component* c);
    void ActivateComponent(Component* c);  // Awake/OnEnable as the object's state asks
    void DeactivateComponent(Component* c);
    void QueueStart(Component* c);
    void MarkForDestroy(GameObject* o);
    void MarkForDestroy(Component* c);
    void DestroyLater(GameObject* o, float seconds);
    void AddRoutine(Component* owner, Routine::Handle h);
    void StopRoutines(const Component* owner);
    void AddInvoke(Component* owner, std::function<void()> fn, double due);
    void CancelInvokes(const Component* owner);
    void RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> op);
    bool Building() const { return building_; }
    void QueueAwake(Component* c) { awakeQueue_.push_back(c); }
    std::vector<Component*> LiveComponents() const;
    // The live components the cast accepts (its results, as void*), in creation order.
    // Kept per type until a component is added, enabled, disabled or removed: the finds
    // that run every frame cost a look-up instead of a cast of every component. The cast
    // must answer by the component's class alone (a dynamic_cast does): a find made again
    // casts only the components of the classes it accepted before.
    const std::vector<void*>& LiveOfType(std::type_index type, void* (*cast)(Component*));
    void ForgetComponent(Component* c);

  private:
    Engine() = default;
    bool inFrame_ = false;
    void PhysicsPhase();
    void StartPhase();
    void UpdatePhase();
    void TimedPhase();
    void EndOfFramePhase();
    void DestroyNow(GameObject* o);
    void DestroyComponentNow(Component* c);
    struct PendingLoad;
    void SwapScene(const std::string& name, PendingLoad* held = nullptr);
    void Stage(size_t loadIndex);
    void DiscardHeld(PendingLoad& load);
    void FlushAwakeQueue();
    bool ResumeRoutine(size_t index);

    struct RoutineEntry {
        Ref<Component> owner;
        const Component* ownerKey;
        Routine::Handle handle;
        bool stopRequested = false;
    };
    struct InvokeEntry {
        Ref<Component> owner;
        const Component* ownerKey;
        std::function<void()> fn;
        double due;
    };
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };
    struct PendingLoad {
        std::string name;
        std::shared_ptr<AsyncOperation> op;  // null for a plain load
        std::unique_ptr<Scene> held;         // built, nothing in it awake yet
        std::vector<Component*> heldAwake;   // its components, woken on activation
        std::unique_ptr<Preparation> work;   // set once the load is built held back
    };

    std::unique_ptr<Scene> activeScene_;
    void CompactComponentLists();

    std::vector<Component*> components_;     // creation order; null once destroyed
    std::vector<Component*> updaters_;       // those that override Update
    std::vector<Component*> fixedUpdaters_;  // those that override FixedUpdate
    bool compactPending_ = false;
    struct TypeFind {
        std::uint64_t generation = 0;
        std::vector<void*> found;
        // Whether a component of each class seen is of the type, so a find made again
        // casts only the components that are.
        std::unordered_map<const std::type_info*, bool> ofType;
    };
    std::unordered_map<std::type_index, TypeFind> typeFinds_;
    std::uint64_t scenesLoaded_ = 0;
    std::uint64_t liveGeneration_ = 1;        // moves on whenever the set of live components does
    std::vector<Ref<Component>> startQueue_;  // weak: one may go before its Start
    std::vector<Component*> awakeQueue_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<RoutineEntry> routines_;
    std::vector<InvokeEntry> invokes_;
    std::vector<PendingLoad> pendingLoads_;
    Signal<> endOfFrame_;
    double accumulator_ = 0;
    bool building_ = false;
    Routine::Handle runningRoutine_;
};
