// Scrolling a grown panel: drag, wheel, the focus, and the bar that shows where one is.
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/trace.h"
#include "platform/scene/game_object.h"
#include "platform/scene/input.h"
#include "platform/scene/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace {
// Scrolls a content rectangle inside a view by changing its anchoredPosition, and draws a bar for
// the position reached. Measuring is done in screen pixels with y upwards, and MoveContent
// converts to canvas units. Each Update first checks whether something else moved the content; if
// so it only redraws the bar. Otherwise input from drag and wheel comes first, then the keyboard
// focus, then the limits, and the bar last, so that it shows this frame's result. The recorded
// position placedAt_ is what tells the view's own moves from others'.
float Top(const Rect& r) {
    return r.y + r.height;
}

// The object counts as under itself; a null object is under nothing.
bool Under(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The content with what its children reach past it (a card's ribbon above its top).
Rect Bounds(const RectTransform* content) {
    Rect r = content->ScreenRect();
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = Top(r);
    // Only direct children widen the box, and inactive ones are left out.
    for (const auto& child : content->gameObject()->children()) {
        const RectTransform* rt = RectOf(child.get());
        if (!rt || !child->activeSelf()) continue;
        const Rect c = rt->ScreenRect();
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x + c.width);
        y1 = std::max(y1, Top(c));
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// A press becomes a scroll once it has travelled this share of the screen's shorter side.
constexpr float kDragStart = 0.02f;
}  // namespace

Rect ScrollView::VisibleRect() const {
    const RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return {};
    const Rect view = rt->ScreenRect();
    const Rect safe = Screen::safeArea();
    const float x0 = std::max(view.x, safe.x), y0 = std::max(view.y, safe.y);
    const float x1 = std::min(view.x + view.width, safe.x + safe.width);
    const float y1 = std::min(Top(view), Top(safe));
    // The margin comes off the top and bottom only. With a view from 0 to 1000, a safe area up to
    // 950, margin 20 and scale 2, m is 40 and the result runs from 40 to 910.
    const float m = margin * std::fabs(rt->ComputePlacement().scale.y);
    return {x0, y0 + m, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0 - 2 * m)};
}

bool ScrollView::Scrollable() const {
    if (!content) return false;
    // An excess of up to half a pixel still counts as fitting.
    return Bounds(content.get()).height > VisibleRect().height + 0.5f;
}

// The pixels that would bring the content back to its limits: positive moves it up, negative down.
// With the visible top at 500 and the content's top at 480 it is 20. Both cases cannot hold at
// once, since scrollable content is taller than the visible part.
float ScrollView::Overshoot() const {
    if (!Scrollable()) return 0;
    const Rect box = Bounds(content.get());
    const Rect seen = VisibleRect();
    if (Top(box) < Top(seen)) return Top(seen) - Top(box);
    if (box.y > seen.y) return seen.y - box.y;
    return 0;
}

void ScrollView::MoveContent(float pixels) {
    const RectTransform* rt = GetComponent<RectTransform>();
    if (!content || !rt || pixels == 0) return;
    const float scale = std::fabs(rt->ComputePlacement().scale.y);
    if (scale <= 0) return;
    content->SetAnchoredPosition(content->anchoredPosition + Vector2(0, pixels / scale));
    // Recorded so that the next Update takes this move for the view's own and not for someone
    // else's.
    placedAt_ = content->anchoredPosition;
    placed_ = true;
}

void ScrollView::ScrollBy(float pixels) {
    if (!Scrollable()) return;
    MoveContent(pixels);
    // Takes back whatever went past an end, so callers may ask for more than is left.
    MoveContent(Overshoot());
}

void ScrollView::ScrollToTop() {
    if (!Scrollable()) return;
    MoveContent(Top(VisibleRect()) - Top(Bounds(content.get())));
}

void ScrollView::Reveal(const Rect& screen) {
    if (!Scrollable()) return;
    const Rect seen = VisibleRect();
    // The top edge is tested first, so an area too tall to fit shows its top. A control reaching
    // to 530 under a visible top of 500 moves the content down by 30.
    if (Top(screen) > Top(seen))
        ScrollBy(-(Top(screen) - Top(seen)));
    else if (screen.y < seen.y)
        ScrollBy(seen.y - screen.y);
}

ScrollView* ScrollView::Holding(const GameObject* object) {
    for (const GameObject* o = object; o; o = o->parent()) {
        const GameObject* up = o->parent();
        if (!up) break;
        // The climb must arrive through the content itself; an object elsewhere in the view, such
        // as the bar, is not held by it.
        if (auto* view = up->GetComponent<ScrollView>())
            if (view->enabled() && view->content && view->content->gameObject() == o) return view;
    }
    return nullptr;
}

void ScrollView::Tell(const char* by) {
    if (!content) return;
    const Rect box = Bounds(content.get());
    const Rect seen = VisibleRect();
    const float travel = box.height - seen.height;
    // 0 at the top, 1 at the end. Content 1000 high seen through 400 has 600 of travel, so a top
    // 150 above the visible one gives 0.25, sent as 25 percent.
    const float done = travel > 0 ? std::clamp((Top(box) - Top(seen)) / travel, 0.0f, 1.0f) : 0;
    Trace::Emit("scroll", {{"view", gameObject()->name},
                           {"by", by},
                           {"percent", static_cast<int>(std::lround(done * 100))}});
}

void ScrollView::OnEnable() {
    pressedHere_ = dragging_ = false;
    // Makes the first Update only record where the content is, since there is no earlier position
    // to compare with.
    placed_ = false;
    fromTop_ = true;
}

void ScrollView::Drag() {
    const Vector2 at = Input::mousePosition();
    if (Input::RawPressed()) {
        const Graphic* hit = EventSystem::RaycastGraphic(at);
        // Decided once at the press: a drag that began outside does not scroll when it enters the
        // view, and one that began inside goes on after leaving it.
        pressedHere_ = hit && Under(hit->gameObject(), gameObject());
        dragging_ = false;
        pressX_ = at.x;
        pressY_ = lastY_ = at.y;
    }
    if (pressedHere_ && Input::RawHeld()) {
        if (!dragging_) {
            // On a 1080 by 1920 screen this is 21.6 pixels. The travel must also be more vertical
            // than horizontal.
            const float start = kDragStart * std::min(Screen::width, Screen::height);
            const float dy = at.y - pressY_, dx = at.x - pressX_;
            if (std::fabs(dy) > start && std::fabs(dy) > std::fabs(dx)) {
                // The press was a scroll, not a tap on what it began on.
                dragging_ = true;
                EventSystem::CancelPress();
            }
        }
        if (dragging_) ScrollBy(at.y - lastY_);
        // Followed before the drag starts too, so the content does not jump by the starting
        // distance once it does.
        lastY_ = at.y;
    }
    if (!Input::RawHeld()) {
        if (dragging_) Tell("drag");
        pressedHere_ = dragging_ = false;
    }
    const float wheel = Input::mouseScrollDelta();
    if (wheel != 0) {
        const Graphic* hit = EventSystem::RaycastGraphic(at);
        if (hit && Under(hit->gameObject(), gameObject()) && Scrollable()) {
            // A step is a share of the visible height; a positive wheel value moves the content
            // down, towards its top.
            ScrollBy(-wheel * wheelStep * VisibleRect().height);
            Tell("wheel");
        }
    }
}

void ScrollView::FollowFocus() {
    const FocusRing* ring = FocusRing::Find();
    if (!ring || !ring->keyMode || !ring->shownOn) return;
    const GameObject* focused = ring->shownOn->gameObject();
    // Reads content without a check; Update has returned already when it is null.
    if (!Under(focused, content->gameObject())) return;
    const RectTransform* rt = focused->GetComponent<RectTransform>();
    if (!rt) return;
    // The ring's gap and a little more stay in view around the control.
    Rect r = rt->ScreenRect();
    const float pad = 2 * FocusRing::kGap;
    const float before = content->ScreenRect().y;
    Reveal({r.x, r.y - pad, r.width, r.height + 2 * pad});
    // This runs every frame while the ring shows, so it reports only when the content really
    // moved.
    if (std::fabs(content->ScreenRect().y - before) > 0.5f) Tell("focus");
}

void ScrollView::ShowCue() {
    RectTransform* rt = GetComponent<RectTransform>();
    auto make = [&](const char* name, Color color) {
        // A child of the view and not of the content, so the bar stays put while the content
        // scrolls.
        GameObject* o = GameObject::Create(name, gameObject());
        o->AddComponent<RectTransform>();
        auto* image = o->AddComponent<Image>();
        image->sprite = cueSprite;
        image->color = color;
        image->raycastTarget = false;
        return o;
    };
    const bool show = Scrollable();
    // Made the first time there is something to scroll.
    if (show && !track_) track_ = make("ScrollTrack", cueTrack);
    if (show && !thumb_) thumb_ = make("ScrollThumb", cueThumb);
    if (track_) track_->SetActive(show);
    if (thumb_) thumb_->SetActive(show);
    if (!show || !rt) return;
    const RectTransform::Placement p = rt->ComputePlacement();
    const float scale = std::fabs(p.scale.y);
    if (scale <= 0) return;
    const Rect view = rt->ScreenRect();
    const Rect seen = VisibleRect();
    const Rect box = Bounds(content.get());
    // A bar as wide as the content draws it, just right of the content.
    const float unit = std::fabs(content->ComputePlacement().scale.y);
    const float width = 16 * unit;
    // With a unit of 1 and content ending at 900, the bar spans 912 to 928, unless the visible
    // part ends sooner and pulls it in.
    const float right = std::min(seen.x + seen.width, box.x + box.width + 12 * unit + width);
    // Screen pixels to this view's units, from its lower left corner.
    auto place = [&](GameObject* o, float x, float y, float w, float h) {
        RectTransform* r = RectOf(o);
        // With anchors and pivot at the lower left, anchoredPosition is simply the distance from
        // the view's corner.
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->sizeDelta = {w / scale, h / scale};
        r->SetAnchoredPosition({(x - view.x) / scale, (y - view.y) / scale});
    };
    place(track_.get(), right - width, seen.y, width, seen.height);
    // Seeing 400 of 1000 gives a share of 0.4 and a thumb of 160; a quarter of the way down it
    // sits 60 below the top, a quarter of the 240 left over. The floor of 0.05 keeps it visible
    // for very long content.
    const float share = std::clamp(seen.height / box.height, 0.05f, 1.0f);
    const float travel = box.height - seen.height;
    const float done = travel > 0 ? std::clamp((Top(box) - Top(seen)) / travel, 0.0f, 1.0f) : 0;
    const float thumb = seen.height * share;
    place(thumb_.get(), right - width, Top(seen) - thumb - done * (seen.height - thumb), width,
          thumb);
}

void ScrollView::Update() {
    if (!content) return;
    content->ComputePlacement();  // brings a moved local position into the anchored one
    // Something else moving the content (a panel sliding in) has it until it rests.
    const bool resting = placed_ && content->anchoredPosition == placedAt_;
    placed_ = true;
    placedAt_ = content->anchoredPosition;
    if (!resting) {
        ShowCue();
        return;
    }
    // Shown again, it reads from the top once it has come to rest.
    if (fromTop_) {
        fromTop_ = false;
        ScrollToTop();
    }
    Drag();
    FollowFocus();
    // Catches limits that changed without a scroll, as when the content shrinks. During a drag
    // ScrollBy does this already.
    if (!dragging_) MoveContent(Overshoot());
    ShowCue();
}
