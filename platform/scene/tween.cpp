// The tween runner. Curves come from tweeny's easing functions.
#include "platform/scene/tween.h"

#include <tweeny/easing.h>
#include <algorithm>
#include <vector>

#include "platform/scene/game_object.h"

// Runs timed value changes from one shared list. Start creates a state, puts it in the list and
// returns a TweenRef to the same state, so settings chained afterwards still reach the running
// tween. UpdateTweens advances each entry by game or real time, eases the fraction through
// Evaluate and passes it to apply, then to the update callbacks. Ending or killing a tween only
// marks it; the entry leaves the list at the end of an update.
struct TweenState {
    RefBase target;
    // Tells a tween started without a target from one whose target has died, as both read a null
    // target.
    bool hasTarget = false;
    float duration = 0;
    double elapsed = 0;  // summed like the engine's clocks, so whole frames end on time
    float delay = 0;
    Ease ease = Ease::Default;
    bool realtime = false;
    int loops = 0;  // further plays after this one; < 0 for ever
    bool yoyo = false;
    // Direction of the current play; yoyo flips it each time a play ends and another follows.
    bool backwards = false;
    bool killed = false;
    std::function<void(float)> apply;  // gets the eased fraction
    std::vector<std::function<void(float)>> onUpdate;
    std::vector<std::function<void()>> onComplete;
};

namespace {
// As the engine's clocks: the rounding of summed frame times must not add a frame.
constexpr double kClockSlack = 1e-6;

std::vector<std::shared_ptr<TweenState>>& Running() {
    static std::vector<std::shared_ptr<TweenState>> running;
    return running;
}

TweenRef Start(const Object* target, float duration, std::function<void(float)> apply) {
    auto s = std::make_shared<TweenState>();
    s->target.Reset(target);
    s->hasTarget = target != nullptr;
    s->duration = duration;
    s->apply = std::move(apply);
    // The list shares ownership, so the tween runs on even if the caller drops the returned
    // TweenRef.
    Running().push_back(s);
    return TweenRef(s);
}
}  // namespace

float Evaluate(Ease ease, float t) {
    using namespace tweeny;
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return easing::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad:
            return easing::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad:
            return easing::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::OutBack:
            return easing::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack:
            return easing::backInOut.run(t, 0.0f, 1.0f);
        case Ease::OutCubic:
            return easing::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::OutElastic:
            return easing::elasticOut.run(t, 0.0f, 1.0f);
        // Default plays the same curve as OutQuad, through the return after the switch.
        case Ease::Default:
        case Ease::OutQuad:
            break;
    }
    return easing::quadraticOut.run(t, 0.0f, 1.0f);
}

TweenRef& TweenRef::SetEase(Ease ease) {
    if (state_) state_->ease = ease;
    return *this;
}
TweenRef& TweenRef::SetRealtime(bool on) {
    if (state_) state_->realtime = on;
    return *this;
}
TweenRef& TweenRef::SetDelay(float seconds) {
    if (state_) state_->delay = seconds;
    return *this;
}
TweenRef& TweenRef::SetLoops(int count, bool yoyo) {
    if (state_) {
        state_->loops = count;
        state_->yoyo = yoyo;
    }
    return *this;
}
TweenRef& TweenRef::OnUpdate(std::function<void(float)> fn) {
    if (state_) state_->onUpdate.push_back(std::move(fn));
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    if (state_) state_->onComplete.push_back(std::move(fn));
    return *this;
}
// Only marks the state, so a callback may kill any tween during an update without disturbing the
// loop. Completion callbacks do not run for a tween killed this way.
void TweenRef::Kill() {
    if (state_) state_->killed = true;
}
bool TweenRef::IsAlive() const {
    return state_ && !state_->killed;
}

TweenRef Tween::Value(const Object* target, float from, float to, float duration,
                      std::function<void(float)> apply) {
    // Back and elastic curves leave the range 0 to 1, so the value can overshoot: from 10 to 20, a
    // fraction of 1.1 gives 21.
    return Start(target, duration,
                 [from, to, apply = std::move(apply)](float e) { apply(from + (to - from) * e); });
}

TweenRef Tween::Value(const Object* target, Vector3 from, Vector3 to, float duration,
                      std::function<void(Vector3)> apply) {
    return Start(target, duration,
                 [from, to, apply = std::move(apply)](float e) { apply(from + (to - from) * e); });
}

TweenRef Tween::Value(const Object* target, Color from, Color to, float duration,
                      std::function<void(Color)> apply) {
    return Start(target, duration, [from, to, apply = std::move(apply)](float e) {
        apply(Color::Lerp(from, to, e));
    });
}

TweenRef Tween::Move(GameObject* object, Vector3 worldTo, float duration) {
    // The start is read at the call, not when a delay runs out, so movement during the delay is
    // overwritten by the first step.
    const Vector3 from = object->transform.position();
    // The raw pointer is usable here because UpdateTweens checks that the target still lives
    // before it calls apply.
    return Value(object, from, worldTo, duration,
                 [object](Vector3 v) { object->transform.SetPosition(v); });
}

TweenRef Tween::MoveLocal(GameObject* object, Vector3 localTo, float duration) {
    const Vector3 from = object->transform.localPosition;
    return Value(object, from, localTo, duration,
                 [object](Vector3 v) { object->transform.localPosition = v; });
}

TweenRef Tween::Scale(GameObject* object, Vector3 to, float duration) {
    const Vector3 from = object->transform.localScale;
    return Value(object, from, to, duration,
                 [object](Vector3 v) { object->transform.localScale = v; });
}

void Tween::Kill(const Object* target) {
    for (auto& s : Running()) {
        // Without the hasTarget test, a null argument would match every tween started without a
        // target.
        if (s->hasTarget && s->target.RawTarget() == target) s->killed = true;
    }
}

int Tween::CountFor(const Object* target) {
    int n = 0;
    for (auto& s : Running()) n += (!s->killed && s->hasTarget && s->target.RawTarget() == target);
    return n;
}

void UpdateTweens(float deltaTime, float unscaledDeltaTime) {
    auto& running = Running();
    // Tweens started by a callback begin on the next frame.
    const size_t n = running.size();
    for (size_t i = 0; i < n; ++i) {
        // Holds its own reference, since a callback that starts a tween may reallocate the list.
        std::shared_ptr<TweenState> s = running[i];
        if (s->killed) continue;
        if (s->hasTarget && !s->target.RawTarget()) {
            s->killed = true;  // its target is gone: the tween dies with it
            continue;
        }
        float dt = s->realtime ? unscaledDeltaTime : deltaTime;
        if (s->delay > 0) {
            s->delay -= dt;
            if (s->delay > 0) continue;
            // The part of the frame beyond the delay is played at once: with 0.02 s of delay left
            // and a frame of 0.05 s, the tween starts 0.03 s in.
            dt = -s->delay;
            s->delay = 0;
        }
        s->elapsed += dt;
        // A duration of zero finishes on its first step, which also keeps the division below from
        // dividing by zero.
        const bool finished = s->elapsed + kClockSlack >= s->duration;
        const float t = finished ? 1.0f : static_cast<float>(s->elapsed / s->duration);
        // A backwards play runs the curve from its end, so it finishes on the starting value.
        const float e = Evaluate(s->ease, s->backwards ? 1 - t : t);
        s->apply(e);
        for (auto& fn : s->onUpdate) {
            // Tested before each call, as an earlier callback may have killed the tween.
            if (!s->killed) fn(e);
        }
        if (t < 1 || s->killed) continue;
        // The count excludes the first play: 2 gives three plays in all, and 1 with yoyo goes
        // there and back. A negative count is never reduced, so it repeats until killed.
        if (s->loops != 0) {
            if (s->loops > 0) s->loops--;
            s->elapsed = 0;
            if (s->yoyo) s->backwards = !s->backwards;
            continue;
        }
        // Marked before the callbacks run, so IsAlive and CountFor already treat the tween as over
        // inside them.
        s->killed = true;
        for (auto& fn : s->onComplete) fn();
    }
    // Removal waits until the loop is done, because erasing earlier would shift the indices still
    // to be visited.
    std::erase_if(running, [](const auto& s) { return s->killed; });
}

bool TweensRunning() {
    const auto& running = Running();
    // Killed entries stay listed until the next update, so a list that is not empty does not prove
    // that anything still runs.
    return std::any_of(running.begin(), running.end(), [](const auto& s) { return !s->killed; });
}

void ClearTweens() {
    // Drops every tween where it stands, with no final step and no completion callback.
    Running().clear();
}
