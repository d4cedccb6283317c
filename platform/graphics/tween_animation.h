// A tween the layout attaches to an object (a pulse on a label, a bob on an icon), that
// plays when the object starts and that code can restart. With reduced motion
// (platform/base/motion.h) a play puts the object at its end at once.
#pragma once

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/tween.h"

class TweenAnimation : public Component {
  public:
    enum class Kind { Scale, LocalMove };
    Kind kind = Kind::Scale;
    Vector3 from = Vector3::One();
    Vector3 to = Vector3::One();
    float duration = 0.2f;
    Ease ease = Ease::Default;
    int loops = 0;  // further plays; < 0 for ever
    bool yoyo = false;
    bool playOnStart = false;
    bool playOnEnable = false;  // every time the object is shown (a looping pulse)
    bool realtime = false;
    // When set, the object's sprite also fades from fadeFrom to fadeTo alpha.
    bool fadeSprite = false;
    float fadeFrom = 1, fadeTo = 0;

    // Plays from the start again, ending a play that is under way.
    void Restart();
    void Stop();

    void Start() override {
        if (playOnStart) Restart();
    }
    void OnEnable() override {
        if (playOnEnable) Restart();
    }
    void OnDisable() override { Stop(); }

  private:
    TweenRef running_;
};
