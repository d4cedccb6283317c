// UI rectangles: anchors to corners, the localPosition link, and screen placement.
#include "platform/ui/rect_transform.h"

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace {
// Turns anchors, pivot, anchoredPosition and sizeDelta into rectangles on the screen. No placement
// is cached: each query climbs the parents through ComputePlacement until it meets a Canvas or a
// parent without a rectangle, then adds up offsets and scales on the way back. During that walk
// Sync reconciles anchoredPosition with transform.localPosition, so even const queries can write
// both. The offset setters change only the fields; localPosition follows at the next query.
Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

// The screen in pixels, for elements with no rectangle above them.
Rect ScreenAsParent() {
    return Rect{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}
}  // namespace

RectTransform* RectOf(const GameObject* object) {
    return object ? object->GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Mul(sizeDelta, pivot);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Mul(sizeDelta, Vector2(1 - pivot.x, 1 - pivot.y));
}

// Moves the lower-left corner and keeps the upper-right one: the size gives up d while the pivot
// moves by (1 - pivot) of it. With pivot 0.5 and d = 10 the size shrinks by 10 and the pivot moves
// by 5.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 d = v - offsetMin();
    sizeDelta = sizeDelta - d;
    anchoredPosition = anchoredPosition + Mul(d, Vector2(1 - pivot.x, 1 - pivot.y));
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 d = v - offsetMax();
    sizeDelta = sizeDelta + d;
    anchoredPosition = anchoredPosition + Mul(d, pivot);
}

void RectTransform::SetAnchorsAndOffsets(Vector2 aMin, Vector2 aMax, Vector2 oMin, Vector2 oMax) {
    anchorMin = aMin;
    anchorMax = aMax;
    SetOffsetMin(oMin);
    SetOffsetMax(oMax);
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition = v;
    ComputePlacement();
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    const float fx = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    const float fy = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {parentRect.x + fx * parentRect.width, parentRect.y + fy * parentRect.height};
}

void RectTransform::Sync(const Rect& parentRect) const {
    Transform& t = const_cast<RectTransform*>(this)->transform();
    Vector2& anchored = const_cast<RectTransform*>(this)->anchoredPosition;
    const Vector2 ref = AnchorReference(parentRect);
    const Vector2 local = t.localPosition.xy();
    // Pushes out when anchoredPosition changed, or when neither did, so that a resized parent
    // carries the element along. Pulls in only when localPosition alone changed; if both did,
    // anchoredPosition wins.
    if (!(anchored == syncedAnchored_) || local == syncedLocal_) {
        const Vector2 want = ref + anchored;
        t.localPosition.x = want.x;
        t.localPosition.y = want.y;
    } else {
        anchored = local - ref;
    }
    syncedAnchored_ = anchored;
    syncedLocal_ = t.localPosition.xy();
}

namespace {
Rect RectInParent(const RectTransform& rt, const Rect& parent) {
    const Vector2 aMin{parent.x + rt.anchorMin.x * parent.width,
                       parent.y + rt.anchorMin.y * parent.height};
    const Vector2 aMax{parent.x + rt.anchorMax.x * parent.width,
                       parent.y + rt.anchorMax.y * parent.height};
    // Under a parent 200 wide, anchors 0 to 1 and a sizeDelta of -20 give a width of 180; with
    // pivot 0.5 the rectangle runs from -90 to 90.
    const Vector2 size = aMax - aMin + rt.sizeDelta;
    return Rect{-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
}
}  // namespace

RectTransform::Placement RectTransform::ComputePlacement() const {
    Placement out;
    // A canvas ends the climb: its size comes from the Canvas, not from its anchors, and Sync is
    // not run for it.
    if (const Canvas* c = GetComponent<Canvas>()) {
        const float s = c->scaleFactor();
        const Vector2 size = c->size();
        out.local = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        out.pivotScreen = {pivot.x * Screen::width, pivot.y * Screen::height};
        out.scale = {s, s};
        return out;
    }
    const RectTransform* parentRt = RectOf(gameObject()->parent());
    Placement parent;
    if (parentRt) {
        parent = parentRt->ComputePlacement();
    } else {
        parent.local = ScreenAsParent();
    }
    // Has to come before localPosition is read below, or a changed anchoredPosition would show one
    // query late.
    Sync(parent.local);
    const Vector3 lp = transform().localPosition;
    const Vector3 ls = transform().localScale;
    // The offset takes the parent's scale only; the element's own localScale acts on itself and
    // what is below it.
    out.pivotScreen = parent.pivotScreen + Vector2(lp.x * parent.scale.x, lp.y * parent.scale.y);
    out.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    out.local = RectInParent(*this, parent.local);
    return out;
}

Rect RectTransform::rect() const {
    return ComputePlacement().local;
}

Vector2 RectTransform::size() const {
    const Rect r = rect();
    return {r.width, r.height};
}

Rect RectTransform::ScreenRect() const {
    const Placement p = ComputePlacement();
    Rect r{p.pivotScreen.x + p.local.x * p.scale.x, p.pivotScreen.y + p.local.y * p.scale.y,
           p.local.width * p.scale.x, p.local.height * p.scale.y};
    // A negative scale mirrors the drawing; the area covered stays a proper rectangle.
    if (r.width < 0) {
        // An x of 100 with width -40 becomes x 60 with width 40.
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

Vector2 RectTransform::ScreenCenter() const {
    const Rect r = ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    const Rect r = ScreenRect();
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    // Climbs to the root without stopping at the first canvas, so the outermost one wins.
    for (const GameObject* o = gameObject(); o; o = o->parent()) {
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    }
    return found;
}

GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                     Vector2 size) {
    GameObject* o = GameObject::Create(name, parent);
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->sizeDelta = size;
    // Comes last because it computes the placement, which needs the anchors set above.
    r->SetAnchoredPosition(position);
    return o;
}

GameObject* MakeStretch(const std::string& name, GameObject* parent, float inset) {
    GameObject* o = GameObject::Create(name, parent);
    // An inset of 10 ends as sizeDelta -20 and anchoredPosition 0.
    o->AddComponent<RectTransform>()->SetAnchorsAndOffsets({0, 0}, {1, 1}, {inset, inset},
                                                           {-inset, -inset});
    return o;
}
