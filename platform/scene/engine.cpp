// The frame loop and the bookkeeping behind the object model. A little over 600 lines in
// one file: the frame's phases, the removals, the loads and what is due next all walk the
// same private lists of the engine, in the order one frame runs them.
#include "platform/scene/engine.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/base/log.h"
#include "platform/base/pref_store.h"
#include "platform/base/time.h"
#include "platform/scene/tween.h"

namespace {
// Clock comparisons forgive the rounding of summed frame times, so a one-second wait
// at 60 frames per second takes exactly 60 frames.
constexpr double kClockSlack = 1e-6;

// The map sorts builders by name, so order keeps the sequence of registration beside it. Preparers
// run by ascending id, which is the order they were added in.
struct SceneRegistry {
    std::map<std::string, SceneManager::Builder> builders;
    std::vector<std::string> order;
    std::map<int, SceneManager::Preparer> preparers;
    int nextPreparer = 1;
};
// Built on the first call, so a scene registered during static initialisation already finds it
// constructed.
SceneRegistry& Registry() {
    static SceneRegistry r;
    return r;
}
}  // namespace

Engine& Engine::Get() {
    static Engine engine;
    return engine;
}

// Creates an empty, nameless scene when there is none, so callers can rely on the reference.
Scene& Engine::ActiveScene() {
    if (!activeScene_) activeScene_ = std::make_unique<Scene>("");
    return *activeScene_;
}

// Objects go first, while the lists are still filled: DestroyNow runs OnDisable and OnDestroy, and
// those may queue more work, which the clears below then drop. Registered scenes, preparers,
// inputPhase, prefs, sceneLoadedListeners and end-of-frame listeners outlast a reset.
void Engine::Reset() {
    for (auto& load : pendingLoads_) DiscardHeld(load);
    if (activeScene_) {
        // A copy of the pointers, because DestroyNow erases each root from the list being read.
        auto roots = std::vector<GameObject*>();
        for (const auto& r : activeScene_->roots()) roots.push_back(r.get());
        for (GameObject* r : roots) DestroyNow(r);
    }
    // Clearing the vector would not free the coroutine frames, so those still suspended are
    // destroyed by hand. Entries that StopRoutines has dealt with hold a null handle.
    for (auto& r : routines_) {
        if (r.handle) r.handle.destroy();
    }
    routines_.clear();
    invokes_.clear();
    activeScene_.reset();
    components_.clear();
    typeFinds_.clear();
    ++liveGeneration_;
    updaters_.clear();
    fixedUpdaters_.clear();
    compactPending_ = false;
    startQueue_.clear();
    awakeQueue_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    delayedDestroys_.clear();
    pendingLoads_.clear();
    ClearTweens();
    accumulator_ = 0;
    building_ = false;
    frameStart = nullptr;
    afterInput = nullptr;
    steadyFrames = false;
    framesPerDraw = 1;
    Time::Reset();
}

// Each list's index is stored in the component, so ForgetComponent reaches its slot without a
// search.
void Engine::RegisterComponent(Component* c) {
    c->registryIndex_ = components_.size();
    components_.push_back(c);
    ++liveGeneration_;
    if (c->hasUpdate_) {
        c->updateIndex_ = updaters_.size();
        updaters_.push_back(c);
    }
    if (c->hasFixedUpdate_) {
        c->fixedIndex_ = fixedUpdaters_.size();
        fixedUpdaters_.push_back(c);
    }
}

void Engine::ForgetComponent(Component* c) {
    // The slot is nulled, not erased, because a phase may be walking the list by index when a
    // component goes. The comparison with c matters: a component without Update keeps updateIndex_
    // 0, and slot 0 may belong to another.
    auto forget = [this](std::vector<Component*>& list, size_t index, Component* c) {
        if (index < list.size() && list[index] == c) {
            list[index] = nullptr;
            compactPending_ = true;
        }
    };
    forget(components_, c->registryIndex_, c);
    ++liveGeneration_;
    forget(updaters_, c->updateIndex_, c);
    forget(fixedUpdaters_, c->fixedIndex_, c);
}

void Engine::CompactComponentLists() {
    // Only after a removal: the lists keep creation order, so indices shift.
    if (!compactPending_) return;
    // Must not run inside a phase loop, since it moves entries. With [A, null, C], C slides from
    // slot 2 to 1 and its stored index has to follow, or a later ForgetComponent would miss it.
    compactPending_ = false;
    std::erase(components_, nullptr);
    std::erase(updaters_, nullptr);
    std::erase(fixedUpdaters_, nullptr);
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    for (size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->updateIndex_ = i;
    for (size_t i = 0; i < fixedUpdaters_.size(); ++i) fixedUpdaters_[i]->fixedIndex_ = i;
}

// Brings a component as far as its state allows: Awake once, even if it is disabled, then OnEnable
// if it is enabled, then a place in the start queue. While a builder runs it does nothing;
// FlushAwakeQueue calls it again for the queued components afterwards.
void Engine::ActivateComponent(Component* c) {
    if (building_ || c->destroyed_) return;
    GameObject* o = c->owner_;
    if (!o->activeInHierarchy()) return;
    if (!c->awakened_) {
        c->awakened_ = true;
        c->Awake();
        // Awake may have destroyed the component or switched its object off, so both are checked
        // again before OnEnable.
        if (c->destroyed_ || !o->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->live_) {
        // Set before OnEnable, so a nested activation from that hook does not run it twice, and a
        // find made there already includes this component.
        c->live_ = true;
        ++liveGeneration_;
        c->OnEnable();
        // Disabling and enabling again before Start queues the component twice; StartPhase skips
        // the second entry by started_.
        if (!c->started_) QueueStart(c);
    }
}

// The live_ test pairs each OnDisable with an earlier OnEnable; repeated calls do nothing.
void Engine::DeactivateComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    ++liveGeneration_;
    c->OnDisable();
}

void Engine::QueueStart(Component* c) {
    startQueue_.emplace_back(c);
}

void Engine::FlushAwakeQueue() {
    // Awake runs in creation order once the layout has filled every field.
    std::vector<Component*> queue;
    // Swapped out first, so that an Awake which queues more components cannot invalidate the loop.
    // Those wait for the next flush.
    queue.swap(awakeQueue_);
    for (Component* c : queue) ActivateComponent(c);
}

std::vector<Component*> Engine::LiveComponents() const {
    std::vector<Component*> out;
    for (Component* c : components_) {
        if (c && c->live_) out.push_back(c);
    }
    return out;
}

// The result is a cache that the next call for the same type refills if the live set has changed.
// A caller that enables or removes components while walking it should take a copy if the same find
// may run again meanwhile.
const std::vector<void*>& Engine::LiveOfType(std::type_index type, void* (*cast)(Component*)) {
    TypeFind& find = typeFinds_[type];
    // A new entry has generation 0 while liveGeneration_ starts at 1 and only grows, so the first
    // find for a type fills the list.
    if (find.generation != liveGeneration_) {
        find.found.clear();
        for (Component* c : components_) {
            if (!c || !c->live_) continue;
            // The cast's answer depends only on the component's own class.
            const auto [known, fresh] = find.ofType.try_emplace(&typeid(*c), false);
            // The first component of a class settles the answer for the rest: three live
            // components of a class that does not match cost one cast in total.
            if (fresh) known->second = cast(c) != nullptr;
            if (known->second) find.found.push_back(cast(c));
        }
        find.generation = liveGeneration_;
    }
    return find.found;
}

std::vector<Component*> AllLiveComponents() {
    return Engine::Get().LiveComponents();
}

const std::vector<void*>& LiveComponentsOfType(std::type_index type, void* (*cast)(Component*)) {
    return Engine::Get().LiveOfType(type, cast);
}

// Flags the whole subtree at once but queues just the top object, as DestroyNow takes the
// descendants along. Nothing is freed until EndOfFramePhase. A later request for any flagged
// object returns early.
void Engine::MarkForDestroy(GameObject* o) {
    if (!o || o->pendingDestroy_) return;
    std::vector<GameObject*> stack{o};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        x->pendingDestroy_ = true;
        for (const auto& child : x->children_) stack.push_back(child.get());
    }
    destroyQueue_.emplace_back(o);
}

// There is no flag here, so a component may be queued twice; by the second turn its Ref is empty
// and it is skipped.
void Engine::MarkForDestroy(Component* c) {
    if (c) componentDestroyQueue_.emplace_back(c);
}

// Due on the game clock, so a timeScale of 0 holds the removal back.
void Engine::DestroyLater(GameObject* o, float seconds) {
    delayedDestroys_.push_back({Ref<GameObject>(o), Time::time + seconds});
}

// Takes over the coroutine frame: from here the engine destroys it, at once if the first step
// finishes it. The entry is added after that step, so routines started inside it are listed ahead.
void Engine::AddRoutine(Component* owner, Routine::Handle h) {
    h.promise().wait = {};
    h.resume();  // the first step runs at once
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({Ref<Component>(owner), owner, h});
}

// Handles are nulled and the entries left in place, since TimedPhase may be walking the vector by
// index; it erases the empty ones after its pass.
void Engine::StopRoutines(const Component* owner) {
    for (auto& r : routines_) {
        if (r.ownerKey != owner || !r.handle) continue;
        if (r.handle == runningRoutine_) {
            r.stopRequested = true;  // it is on the stack now; it goes when it yields
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void Engine::AddInvoke(Component* owner, std::function<void()> fn, double due) {
    invokes_.push_back({Ref<Component>(owner), owner, std::move(fn), due});
}

// Emptying fn marks the entry as dead; TimedPhase removes it.
void Engine::CancelInvokes(const Component* owner) {
    for (auto& inv : invokes_) {
        if (inv.ownerKey == owner) inv.fn = nullptr;
    }
}

int Engine::AddEndOfFrameListener(std::function<void()> listener) {
    return endOfFrame_.Subscribe(std::move(listener));
}

void Engine::RemoveEndOfFrameListener(int id) {
    endOfFrame_.Unsubscribe(id);
}

// Nothing is built here. A null op marks a plain load, and EndOfFramePhase decides what happens to
// either kind.
void Engine::RequestLoad(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    PendingLoad load;
    load.name = name;
    load.op = std::move(op);
    pendingLoads_.push_back(std::move(load));
}

// Builds a background load's scene and collects its preparation jobs without disturbing the active
// scene. For an unregistered name held stays null, but work is set all the same, so the load is
// not staged again.
void Engine::Stage(size_t loadIndex) {
    // Copied, because the builder may request loads, and the vector's growth would move the entry.
    const std::string name = pendingLoads_[loadIndex].name;
    auto work = std::make_unique<Preparation>(name);
    std::unique_ptr<Scene> held;
    std::vector<Component*> heldAwake;
    auto it = Registry().builders.find(name);
    if (it != Registry().builders.end()) {
        // The builder runs as in a swap, but into a scene of its own with the active one set
        // aside: what it makes is registered and queued to wake, and stays held back (not
        // live, so nothing in it updates, draws or can be found) until it is activated.
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Scene> current = std::move(activeScene_);
        std::vector<Component*> waiting;
        // Components already waiting to wake are put aside, so that heldAwake receives just the
        // ones this builder queues.
        waiting.swap(awakeQueue_);
        activeScene_ = std::make_unique<Scene>(name);
        building_ = true;
        it->second(*activeScene_);
        building_ = false;
        heldAwake.swap(awakeQueue_);
        awakeQueue_.swap(waiting);
        held = std::move(activeScene_);
        activeScene_ = std::move(current);
        // The active scene is back in place by now, so code called here that asks for it gets the
        // running scene, not the held one.
        for (const auto& [id, prepare] : Registry().preparers) prepare(*held, *work);
        for (Component* c : heldAwake) c->Prepare(*work);
        work->NoteBuildTime(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // A builder may have asked for loads of its own, so the list is looked up again.
    PendingLoad& load = pendingLoads_[loadIndex];
    load.held = std::move(held);
    load.heldAwake = std::move(heldAwake);
    load.work = std::move(work);
}

// The objects go through DestroyNow because the builder registered their components; freeing the
// scene alone would leave dangling pointers in the engine's lists. Components that have not been
// awake get no OnDestroy.
void Engine::DiscardHeld(PendingLoad& load) {
    if (load.held) {
        while (!load.held->roots_.empty()) DestroyNow(load.held->roots_.back().get());
        load.held.reset();
    }
    load.heldAwake.clear();
    load.work.reset();
}

void Engine::SetGameClock(double time) {
    Time::time = time;
    accumulator_ = 0;
}

void Engine::Frame(double unscaledDelta) {
    // Runs before the clocks move, so it still sees the previous frame's time.
    if (frameStart) frameStart();
    inFrame_ = true;
    Time::frameCount++;
    Time::unscaledDeltaTime = static_cast<float>(unscaledDelta);
    Time::unscaledTime += unscaledDelta;
    // At timeScale 0.5 a delta of 0.02 s adds 0.01 s to the game clock and to the physics
    // accumulator, but the full 0.02 s to unscaledTime.
    const double scaled = unscaledDelta * Time::timeScale;
    Time::deltaTime = static_cast<float>(scaled);
    Time::time += scaled;
    accumulator_ += scaled;

    if (inputPhase) inputPhase();
    if (afterInput) afterInput();
    PhysicsPhase();
    StartPhase();
    UpdatePhase();
    TimedPhase();
    EndOfFramePhase();
    inFrame_ = false;
}

// Spends the accumulated game time in whole steps and carries the rest over. With a step of 0.02 s
// and frames of 1/60 s, the first frame runs none, and the second reaches 0.0333, runs one and
// keeps 0.0133.
void Engine::PhysicsPhase() {
    const double step = Time::fixedDeltaTime;
    int steps = 0;
    while (accumulator_ + kClockSlack >= step && Time::timeScale > 0) {
        accumulator_ -= step;
        // With a limit of 8 the ninth turn stops before stepping. After a one-second stall at 0.02
        // s a step, 8 steps run and the remaining 0.84 s is dropped.
        if (++steps > maxStepsPerFrame) {
            accumulator_ = 0;  // drop what a stall left behind
            break;
        }
        StartPhase();  // Start comes before a component's first step too
        // The count is fixed beforehand, so components added during a step wait for the next one.
        // Access by index survives a reallocation, and the null test covers components removed on
        // the way.
        const size_t n = fixedUpdaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedUpdaters_[i];
            if (c && c->live_ && c->started_) c->FixedUpdate();
        }
        if (activeScene_ && activeScene_->physics)
            activeScene_->physics->FixedStep(Time::fixedDeltaTime);
    }
    // The slack lets a step run when the sum is a hair short, which can leave a tiny negative
    // remainder.
    if (accumulator_ < 0) accumulator_ = 0;
}

void Engine::StartPhase() {
    // Repeats until the queue is empty, because a Start may activate further components, whose
    // Start then runs in this phase too.
    while (!startQueue_.empty()) {
        std::vector<Ref<Component>> queue;
        queue.swap(startQueue_);
        for (const Ref<Component>& ref : queue) {
            Component* c = ref.get();
            // A component that is not live now loses its place, but ActivateComponent queues it
            // again when it next becomes live, as started_ is still false.
            if (!c || c->destroyed_ || c->started_ || !c->live_) continue;
            // Set before the call, so a component that disables and enables itself in Start is not
            // queued a second time.
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::UpdatePhase() {
    // Components created by an Update lie beyond n; they get their Start before their first Update
    // in the next frame.
    const size_t n = updaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (c && c->live_ && c->started_) c->Update();
    }
}

bool Engine::ResumeRoutine(size_t index) {
    RoutineEntry& r = routines_[index];
    if (!r.handle) return false;
    // The owner has gone, so the routine is dropped without running another step.
    if (!r.owner) {
        r.handle.destroy();
        r.handle = {};
        return false;
    }
    const RoutineWait& w = r.handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
            ready = Time::frameCount > w.until;
            break;
        case RoutineWait::Kind::GameTime:
            // A wait until 3.0 ends at 2.9999995, since adding the slack of 0.000001 passes 3.0.
            ready = Time::time + kClockSlack >= w.until;
            break;
        case RoutineWait::Kind::RealTime:
            ready = Time::unscaledTime + kClockSlack >= w.until;
            break;
    }
    if (!ready) return true;
    Routine::Handle h = r.handle;  // the vector may grow while it runs
    runningRoutine_ = h;
    h.resume();
    runningRoutine_ = {};
    // Looked up by index again, because the reference r may dangle after the resume. A routine
    // that stopped its own component's routines is destroyed here, now that it is suspended and no
    // longer on the stack.
    if (h.done() || routines_[index].stopRequested) {
        h.destroy();
        routines_[index].handle = {};
        return false;
    }
    return true;
}

void Engine::TimedPhase() {
    // Routines started during this phase ran their first step already; they wait for
    // the next frame.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) ResumeRoutine(i);
    std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });

    // The size is read anew each turn, so a call added by fn and already due still runs in this
    // phase, unlike a new routine.
    for (size_t i = 0; i < invokes_.size(); ++i) {
        if (!invokes_[i].fn || !invokes_[i].owner) {
            invokes_[i].fn = nullptr;
            continue;
        }
        if (Time::time + kClockSlack < invokes_[i].due) continue;
        // Moved out before it runs: the call may grow invokes_ or cancel its owner's invokes, and
        // neither may touch the function being executed. The null afterwards is needed because a
        // moved-from std::function has no specified content.
        auto fn = std::move(invokes_[i].fn);
        invokes_[i].fn = nullptr;
        fn();
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) { return !e.fn; });

    for (auto& d : delayedDestroys_) {
        if (d.object && Time::time + kClockSlack >= d.due) {
            // Joins the destroy queue in time for this frame's EndOfFramePhase, which does the
            // removal.
            MarkForDestroy(d.object.get());
            d.object = nullptr;
        }
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

    UpdateTweens(Time::deltaTime, Time::unscaledDeltaTime);
}

// Tells the component and takes it off the lists, but leaves freeing it to the caller. destroyed_
// is set between the two hooks, so OnDestroy can neither re-enter this nor activate the component
// again.
void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyed_) return;
    DeactivateComponent(c);
    c->destroyed_ = true;
    if (c->awakened_) c->OnDestroy();
    StopRoutines(c);  // now, while the component its frame points at still exists
    ForgetComponent(c);
}

void Engine::DestroyNow(GameObject* o) {
    // Every component below hears OnDisable and OnDestroy before anything is freed.
    std::vector<GameObject*> order{o};
    // Collects the tree level by level and then walks it backwards, so children hear before their
    // parents. For A with children B and C, and D under B, the order is D, C, B, A.
    for (size_t i = 0; i < order.size(); ++i) {
        for (const auto& child : order[i]->children_) order.push_back(child.get());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // By index: an OnDestroy may add a component to the object it is on.
        for (size_t i = 0; i < (*it)->components_.size(); ++i)
            DestroyComponentNow((*it)->components_[i].get());
    }
    auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
    // Searched after the hooks, since an OnDestroy may have changed this list.
    auto found =
        std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
    if (found != list.end()) {
        // Kept alive past the erase, so the object's destructor runs when the sibling or root list
        // no longer contains it.
        std::unique_ptr<GameObject> doomed = std::move(*found);
        list.erase(found);
    }
}

void Engine::EndOfFramePhase() {
    // Destroys asked for during the removals (OnDestroy handlers) run in the same pass.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(componentDestroyQueue_);
        for (auto& c : comps) {
            if (!c) continue;
            Component* raw = c.get();
            DestroyComponentNow(raw);
            // DestroyComponentNow has not freed it; this erase does, and raw must not be used
            // after that.
            auto& list = raw->owner_->components_;
            std::erase_if(list, [raw](const auto& p) { return p.get() == raw; });
            ++GameObject::componentsVersion_;
        }
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyQueue_);
        for (auto& o : objs) {
            if (o) DestroyNow(o.get());
        }
    }
    CompactComponentLists();

    if (prefs && !hostSavesPrefs) prefs->SaveIfDirty();
    endOfFrame_.Raise();  // a listener may remove itself

    // Scene loads. A plain load swaps now, the last one asked for winning over every
    // background load. A background load is built held back at the end of the frame it was
    // asked in; from the next frame on its preparation runs, and it swaps once prepared and
    // allowed.
    std::erase_if(pendingLoads_, [this](PendingLoad& l) {
        // A use count of 1 means the engine holds the last pointer, so no one can allow the
        // activation any more and the load would wait forever. One that is already allowed goes on
        // even if its caller dropped the operation.
        const bool orphan = l.op && !l.op->allowSceneActivation && l.op.use_count() == 1;
        if (orphan) DiscardHeld(l);
        return orphan;
    });
    // Works by index and rereads the size, so background loads added by a builder are staged in
    // the same pass. The next loop relies on this when it uses work for every load with an op.
    for (size_t i = 0; i < pendingLoads_.size(); ++i) {
        if (pendingLoads_[i].op && !pendingLoads_[i].work) {
            Stage(i);
        } else if (pendingLoads_[i].work) {
            pendingLoads_[i].work->Poll();
        }
    }
    // The list's size stands for none found. plain is overwritten, so the last plain load wins;
    // ready keeps the first background load that qualifies. At most one scene is swapped in per
    // frame.
    size_t plain = pendingLoads_.size(), ready = pendingLoads_.size();
    for (size_t i = 0; i < pendingLoads_.size(); ++i) {
        PendingLoad& load = pendingLoads_[i];
        if (!load.op) {
            plain = i;
            continue;
        }
        const bool prepared = load.work->done();
        // Half the preparation shows as 0.45, and a prepared load that may not activate yet stays
        // at 0.9; 1 is set after the swap.
        load.op->progress = 0.9f * load.work->progress();
        if (prepared && load.op->allowSceneActivation && ready == pendingLoads_.size()) ready = i;
    }
    const size_t chosen = plain < pendingLoads_.size() ? plain : ready;
    if (chosen < pendingLoads_.size()) {
        // Taken out of the list before the swap, because hooks and listeners running in it may
        // request loads and move the entries. Such requests are handled at the end of a later
        // frame.
        PendingLoad load = std::move(pendingLoads_[chosen]);
        pendingLoads_.erase(pendingLoads_.begin() + static_cast<std::ptrdiff_t>(chosen));
        // The chosen plain load replaces the earlier ones; background loads stay pending.
        if (!load.op) std::erase_if(pendingLoads_, [](const PendingLoad& l) { return !l.op; });
        SwapScene(load.name, load.op ? &load : nullptr);
        if (load.op) {
            load.op->progress = 1;
            load.op->isDone = true;
        }
    }
}

// Replaces the active scene with a held one or a fresh build. An unknown name returns before
// anything is torn down, so the current scene keeps running.
void Engine::SwapScene(const std::string& name, PendingLoad* held) {
    const bool prebuilt = held && held->held;
    auto it = Registry().builders.find(name);
    if (!prebuilt && it == Registry().builders.end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it is not registered");
        return;
    }
    std::vector<std::unique_ptr<GameObject>> survivors;
    if (activeScene_) {
        // Marked roots move on; everything else goes, including what an OnDestroy makes
        // on the way out.
        auto& roots = activeScene_->roots_;
        for (auto& root : roots) {
            if (root->survivesSceneChange_) survivors.push_back(std::move(root));
        }
        // The moved-out roots left nulls behind, which the loop below would otherwise dereference.
        std::erase(roots, nullptr);
        while (!roots.empty()) DestroyNow(roots.back().get());
    }
    CompactComponentLists();
    activeScene_.reset();  // the old physics world goes with it

    activeScene_ = prebuilt ? std::move(held->held) : std::make_unique<Scene>(name);
    ++scenesLoaded_;
    Scene& scene = *activeScene_;
    // Each object stores its scene, so the whole subtree is updated. DestroyNow looks a root up
    // through scene_, which would otherwise point at the freed scene.
    for (auto& s : survivors) {
        std::vector<GameObject*> stack{s.get()};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->scene_ = &scene;
            for (const auto& c : o->children_) stack.push_back(c.get());
        }
    }
    // Survivors come first among the roots, as if the builder had run after they moved.
    scene.roots_.insert(scene.roots_.begin(), std::make_move_iterator(survivors.begin()),
                        std::make_move_iterator(survivors.end()));
    if (prebuilt) {
        awakeQueue_.insert(awakeQueue_.end(), held->heldAwake.begin(), held->heldAwake.end());
        held->heldAwake.clear();
    } else {
        // While this is set ActivateComponent returns at once, so no Awake runs against a
        // half-built layout. It has to be false again before FlushAwakeQueue, or nothing would
        // wake.
        building_ = true;
        it->second(scene);
        building_ = false;
    }
    FlushAwakeQueue();
    // Listeners hear of the scene after its Awake calls but before the Starts these queued, which
    // wait for the next StartPhase.
    for (auto& listener : sceneLoadedListeners) listener(name);
}

void Engine::LoadSceneNow(const std::string& name) {
    SwapScene(name);
}

// A load that is requested but not staged yet counts as preparing too.
bool Engine::Preparing() const {
    return std::any_of(pendingLoads_.begin(), pendingLoads_.end(),
                       [](const PendingLoad& l) { return l.op && (!l.work || !l.work->done()); });
}

double Engine::SecondsUntilDue() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (!startQueue_.empty() || !awakeQueue_.empty() || !destroyQueue_.empty() ||
        !componentDestroyQueue_.empty() || !pendingLoads_.empty() || TweensRunning())
        return 0;
    // Game time runs at timeScale to real time; stopped, nothing on its clock comes due.
    const double scale = Time::timeScale;
    // Turns game time left into real time: 3 s left at timeScale 0.5 is 6 s. A time already past
    // gives 0, not a negative wait.
    auto gameSeconds = [scale](double until) {
        const double left = std::max(0.0, until - Time::time);
        return scale > 0 ? left / scale : kNever;
    };
    double due = kNever;
    for (const RoutineEntry& r : routines_) {
        if (!r.handle) continue;
        const RoutineWait& w = r.handle.promise().wait;
        switch (w.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::NextFrame:
                return 0;
            case RoutineWait::Kind::GameTime:
                due = std::min(due, gameSeconds(w.until));
                break;
            case RoutineWait::Kind::RealTime:
                due = std::min(due, std::max(0.0, w.until - Time::unscaledTime));
                break;
        }
    }
    for (const InvokeEntry& inv : invokes_)
        if (inv.fn) due = std::min(due, gameSeconds(inv.due));
    for (const DelayedDestroy& d : delayedDestroys_)
        if (d.object) due = std::min(due, gameSeconds(d.due));
    return due;
}

// --- scenes ---------------------------------------------------------------------

Scene::~Scene() {
    // The objects are freed while the physics world still exists, whatever order the members are
    // declared in.
    roots_.clear();
    physics.reset();
}

// Looks at the roots alone, not their children; with equal names the first one wins.
GameObject* Scene::FindRoot(const std::string& rootName) const {
    for (const auto& r : roots_) {
        if (r->name == rootName) return r.get();
    }
    return nullptr;
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
    SceneRegistry& r = Registry();
    // Has to come before the assignment, which would insert the name. Registering a name again
    // swaps its builder and keeps its place in the order.
    if (!r.builders.count(name)) r.order.push_back(name);
    r.builders[name] = std::move(builder);
}

std::vector<std::string> SceneManager::SceneNames() {
    return Registry().order;
}

int SceneManager::AddPreparer(Preparer preparer) {
    SceneRegistry& r = Registry();
    // Ids are not reused, so an old id cannot remove a newer preparer.
    const int id = r.nextPreparer++;
    r.preparers[id] = std::move(preparer);
    return id;
}

void SceneManager::RemovePreparer(int id) {
    Registry().preparers.erase(id);
}

bool SceneManager::HasScene(const std::string& name) {
    return Registry().builders.count(name) > 0;
}

void SceneManager::LoadScene(const std::string& name) {
    Engine::Get().RequestLoad(name, nullptr);
}

// The caller and the engine share the operation: one sets allowSceneActivation, the other reports
// progress. Letting go of it while activation is off discards the load.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    Engine::Get().RequestLoad(name, op);
    return op;
}

const Scene& SceneManager::GetActiveScene() {
    return Engine::Get().ActiveScene();
}
// Refers into the active scene and dies with it, so copy the name to keep it across a swap.
const std::string& SceneManager::ActiveSceneName() {
    return Engine::Get().ActiveScene().name;
}
