// A viewport that moves one taller child up and down: a panel whose card has grown past the
// screen (a larger interface size) is read by dragging it, by the wheel, and by moving the
// focus ring with the keys or a controller's d-pad, which brings the focused control into
// view. While the content is taller than what shows, a bar at the viewport's right edge
// shows where the visible part lies.
#pragma once

#include <memory>

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/screen.h"

class GameObject;
class RectTransform;
class Sprite;

class ScrollView : public Component {
  public:
    // The child that scrolls (a panel's card), moved through its anchored position.
    Ref<RectTransform> content;
    // Canvas units kept clear between the content's ends and the visible edges.
    float margin = 24;
    // One notch of the wheel moves the content this share of the visible height.
    float wheelStep = 0.15f;
    // The cue's picture (null: a plain bar) and its colours.
    std::shared_ptr<Sprite> cueSprite;
    Color cueTrack = Color(0.42f, 0.27f, 0.21f, 0.25f);
    Color cueThumb = Color(0.42f, 0.27f, 0.21f, 0.85f);

    // Screen pixels of the viewport that show the content: its rectangle inside the safe
    // area, less the margin.
    Rect VisibleRect() const;
    // True while the content is taller than what shows.
    bool Scrollable() const;
    // Moves the content up by that many screen pixels (negative: down), within its range.
    void ScrollBy(float pixels);
    // Puts the content's top at the visible top (as it comes to rest each time it shows).
    void ScrollToTop();
    // Scrolls as little as brings that screen rectangle into view.
    void Reveal(const Rect& screen);
    // The scroll view whose content holds this object, or null.
    static ScrollView* Holding(const GameObject* object);

    void OnEnable() override;
    void Update() override;

  private:
    void Drag();
    void FollowFocus();
    void ShowCue();
    // Pixels the content is past its range (positive: it should move up).
    float Overshoot() const;
    void MoveContent(float pixels);
    // The trace's `scroll` event: what moved the content and how far down it is now.
    void Tell(const char* by);

    bool pressedHere_ = false;
    bool dragging_ = false;
    float pressY_ = 0, lastY_ = 0, pressX_ = 0;
    Vector2 placedAt_;  // the content's anchored position after this view last moved it
    bool placed_ = false;
    bool fromTop_ = true;
    Ref<GameObject> track_, thumb_;
};
