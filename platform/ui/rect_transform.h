// The placement of a UI element inside its parent's rectangle: anchors, pivot, anchored
// position and size delta, the usual rectangle model of retained UI toolkits.
#pragma once

#include <string>

#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/screen.h"

class Canvas;

// Units are canvas units (the reference resolution's pixels, see Canvas). The object's
// transform.localPosition is kept equal to the pivot's position relative to the parent's
// pivot, so code that moves UI by local position works; whichever of anchoredPosition and
// transform.localPosition was changed last wins at the next layout query. localScale
// scales the element about its pivot; localRotation turns its drawing (hit tests ignore it).
class RectTransform : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;     // the pivot relative to the anchors' reference point
    Vector2 sizeDelta{100, 100};  // the size minus the anchors' span

    // Lower-left and upper-right corners relative to anchorMin and anchorMax.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Places the element with anchors and offsets at once (stretch layouts).
    void SetAnchorsAndOffsets(Vector2 aMin, Vector2 aMax, Vector2 oMin, Vector2 oMax);
    // Sets anchoredPosition and brings transform.localPosition along at once.
    void SetAnchoredPosition(Vector2 v);

    // The rectangle relative to the pivot, in this element's own canvas units.
    Rect rect() const;
    Vector2 size() const;
    // Where the element is on the screen in pixels (origin bottom left), scale included.
    Rect ScreenRect() const;
    Vector2 ScreenCenter() const;
    bool ContainsScreenPoint(Vector2 screen) const;
    // The root canvas this element is drawn on; null when there is none above it.
    Canvas* canvas() const;

    // Screen position of the pivot and the accumulated scale (canvas scale included).
    struct Placement {
        Vector2 pivotScreen;
        Vector2 scale{1, 1};  // screen pixels per own canvas unit
        Rect local;           // rect()
    };
    Placement ComputePlacement() const;

  private:
    // Pulls a moved localPosition into anchoredPosition, or pushes anchoredPosition out.
    void Sync(const Rect& parentRect) const;
    Vector2 AnchorReference(const Rect& parentRect) const;

    mutable Vector2 syncedAnchored_;
    mutable Vector2 syncedLocal_;
};

// The RectTransform of the object, or null.
RectTransform* RectOf(const GameObject* object);
// A new object under parent with a rectangle centred on an anchor point of the parent's
// (anchor (0.5, 1) is the top middle), at position from it and of that size.
GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size);
// A new object under parent with a rectangle stretched over the parent's, inset on every side.
GameObject* MakeStretch(const std::string& name, GameObject* parent, float inset = 0);
