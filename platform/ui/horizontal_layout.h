// Lays out the active children of a UI rectangle in a row, centred, in the order of the
// children, each at its own width with the spacing between them. Children on their way out
// (destroyed this frame) take no room.
#pragma once

#include "platform/component.h"

class HorizontalLayoutGroup : public Component {
  public:
    float spacing = 0;  // canvas units between neighbours

    // Places the children now (also done every frame).
    void Arrange();
    void Update() override { Arrange(); }
};
