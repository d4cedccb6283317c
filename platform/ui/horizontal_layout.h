// Lays out the active children of a UI rectangle in a row, centred, in the order of the
// children, each at its own width with the spacing between them. Children on their way out
// (destroyed this frame) take no room.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"

class Text;

class HorizontalLayoutGroup : public Component {
  public:
    float spacing = 0;  // canvas units between neighbours
    // One-line labels among the children are first sized to their text's width, so that a
    // caption and a value of any lengths (a longer translation, a two-digit number) stand
    // centred together.
    bool fitTextWidths = false;

    // Places the children now (also done every frame).
    void Arrange();
    void Update() override { Arrange(); }

  private:
    // Each label's width as last measured, so a label is measured again only when its text
    // or size changes, not every frame.
    struct Measured {
        const Text* label;
        std::string text;
        float fontSize;
        float width;
    };
    float WidthOf(const Text& label);

    std::vector<Measured> measured_, measuring_;
};
