// Tweens: move, scale, colour, alpha and plain values over time with an easing curve,
// update and completion callbacks, in game time unless asked for real time. A tween
// dies, without completing, when its target object is destroyed.
#pragma once

#include <functional>
#include <memory>

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/scene/object.h"

class GameObject;

enum class Ease {
    Default,
    Linear,
    OutQuad,
    InQuad,
    InOutQuad,
    OutBack,
    InOutBack,
    OutCubic,
    OutElastic
};

// The eased fraction for t in 0..1 (curves from tweeny). Default is out-quad.
float Evaluate(Ease ease, float t);

struct TweenState;

// A handle to a running tween; settings chain: Tween::Scale(o, s, 0.2f).SetEase(...).
class TweenRef {
  public:
    TweenRef() = default;
    explicit TweenRef(std::shared_ptr<TweenState> s) : state_(std::move(s)) {}

    TweenRef& SetEase(Ease ease);
    TweenRef& SetRealtime(bool on = true);
    TweenRef& SetDelay(float seconds);
    // count < 0 loops for ever; yoyo plays every other loop backwards.
    TweenRef& SetLoops(int count, bool yoyo = false);
    TweenRef& OnUpdate(std::function<void(float)> fn);  // the eased fraction
    TweenRef& OnComplete(std::function<void()> fn);
    void Kill();
    bool IsAlive() const;

  private:
    std::shared_ptr<TweenState> state_;
};

class Tween {
  public:
    // Calls apply with the eased value each frame; target bounds the tween's life.
    static TweenRef Value(const Object* target, float from, float to, float duration,
                          std::function<void(float)> apply);
    static TweenRef Value(const Object* target, Vector3 from, Vector3 to, float duration,
                          std::function<void(Vector3)> apply);
    static TweenRef Value(const Object* target, Color from, Color to, float duration,
                          std::function<void(Color)> apply);

    static TweenRef Move(GameObject* object, Vector3 worldTo, float duration);
    static TweenRef MoveLocal(GameObject* object, Vector3 localTo, float duration);
    static TweenRef Scale(GameObject* object, Vector3 to, float duration);

    // Stops every tween of that target (no completion callbacks).
    static void Kill(const Object* target);
    static int CountFor(const Object* target);
};

// Advances the tweens; the engine calls it once per frame.
void UpdateTweens(float deltaTime, float unscaledDeltaTime);
void ClearTweens();
// Whether any tween is running (waiting out its delay counts).
bool TweensRunning();
