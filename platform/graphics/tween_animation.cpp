// Layout tweens.
#include "platform/graphics/tween_animation.h"

#include "platform/base/motion.h"
#include "platform/graphics/sprite_renderer.h"
#include "platform/scene/game_object.h"

// Plays one tween at a time on the object's scale or local position, with its sprite's alpha
// following if asked. Restart calls Stop first, so two plays do not write to the same object, and
// running_ keeps the handle that Stop kills.
void TweenAnimation::Stop() {
    running_.Kill();
    running_ = TweenRef();
}

void TweenAnimation::Restart() {
    Stop();
    GameObject* o = gameObject();
    const Kind k = kind;
    SpriteRenderer* sprite = fadeSprite ? GetComponent<SpriteRenderer>() : nullptr;
    const float a0 = fadeFrom, a1 = fadeTo;
    if (Motion::Reduced()) {
        // Less motion: the object is where the play would leave it, at once.
        if (k == Kind::Scale)
            o->transform.localScale = to;
        else
            o->transform.localPosition = to;
        if (sprite) sprite->color.a = a1;
        return;
    }
    running_ = Tween::Value(this, from, to, duration, [o, k, sprite, a0, a1, this](Vector3 v) {
        if (k == Kind::Scale)
            o->transform.localScale = v;
        else
            o->transform.localPosition = v;
        if (sprite) {
            const Vector3 span = to - from;
            // Alpha follows the distance covered, so it shares the easing: a quarter of the way, 1
            // to 0 gives 0.75. Equal ends would divide by zero and count as arrived.
            const float t = span.Length() > 0 ? (v - from).Length() / span.Length() : 1;
            sprite->color.a = a0 + (a1 - a0) * t;
        }
    });
    running_.SetEase(ease).SetLoops(loops, yoyo).SetRealtime(realtime);
}
