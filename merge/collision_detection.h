// Every candy carries one: equal candies that touch merge (the higher one, or at equal
// height the one further right, absorbs the other and doubles), a first landing on the
// floor thuds, and each physics step a released candy above the overflow line ends the game
// (with the warning assist, once it has stayed there a second, or three, pulsing).
#pragma once

#include "platform/physics/physics2d.h"
#include "platform/scene/component.h"

class CollisionDetection : public Component {
  public:
    bool collided = false;       // has touched a candy of its own value
    bool isInContainer = false;  // released by the dropper
    float timeElapsed = 0;       // game time of the release

    void OnCollisionEnter2D(const Collision2D& c) override;
    void OnCollisionStay2D(const Collision2D& c) override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // Runs on the absorber when its move onto the absorbed candy ends.
    void Upgrade(Rigidbody2D* otherBody);

  private:
    // True when this candy started absorbing the other.
    bool TryMerge(const Collision2D& c, bool firstTouch);
    Ref<Rigidbody2D> absorbing_;  // the candy this one is moving onto, until Upgrade
    double warningSince_ = -1;    // game time it went above the line with the warning on
    void EndWarning(GameObject* line);
};
