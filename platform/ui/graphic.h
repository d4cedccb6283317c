// The base of UI elements that draw something and can catch the pointer.
#pragma once

#include "platform/base/color.h"
#include "platform/scene/component.h"

class Graphic : public Component {
  public:
    Color color = Color::White();  // alpha fades the element
    bool raycastTarget = true;     // catches presses (and keeps them from the world)

    // The tint a control lays over the colour for its state (pressed, disabled); drawing
    // uses color × stateTint, so the layout's colour is never overwritten.
    Color stateTint() const { return stateTint_; }
    void SetStateTint(Color c) { stateTint_ = c; }
    Color DrawColor() const { return color * stateTint_; }

  private:
    Color stateTint_ = Color::White();
};
