// Layout tweens.
#include "platform/tween_animation.h"

#include "platform/game_object.h"

// Runs one tween at a time on its object's local scale or position, killing the previous one
// before each start.
void TweenAnimation::Stop() {
    running_.Kill();
    running_ = TweenRef();
}

void TweenAnimation::Restart() {
    Stop();
    GameObject* o = gameObject();
    // Captured by value, so a running tween keeps the kind it began with.
    const Kind k = kind;
    running_ = Tween::Value(this, from, to, duration, [o, k](Vector3 v) {
        if (k == Kind::Scale) o->transform.localScale = v; else o->transform.localPosition = v;
    });
    running_.SetEase(ease).SetLoops(loops, yoyo).SetRealtime(realtime);
}
