// Pointer routing for the UI: raycasts over the canvases, selection, press, drag, click.
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/physics/physics3d.h"
#include "platform/scene/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace {
// Starts at the parent, so a canvas on the object itself does not count. Nested canvases are left
// out of the root list because HitIn already reaches their graphics through the root above them.
bool HasCanvasAbove(const GameObject* o) {
    for (const GameObject* p = o->parent(); p; p = p->parent()) {
        if (p->GetComponent<Canvas>()) return true;
    }
    return false;
}

// Searches against the drawing order: the last child's subtree first, the object's own graphics
// after all its children. An inactive or dying object rules out its whole subtree, but a child
// that sticks out of its parent's rectangle can still be hit, since the parent's bounds are not
// tested on the way down.
Graphic* HitIn(const GameObject* o, Vector2 screen) {
    if (!o->activeSelf() || o->IsPendingDestroy()) return nullptr;
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (Graphic* g = HitIn(it->get(), screen)) return g;
    }
    for (const auto& c : o->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
        const RectTransform* rt = o->GetComponent<RectTransform>();
        if (rt && rt->ContainsScreenPoint(screen)) return g;
    }
    return nullptr;
}
// A graphic without a RectTransform or a canvas counts as in front of the world, so it keeps its
// press.
bool BehindWorld(const Graphic* g) {
    const RectTransform* rt = g->GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->canvas() : nullptr;
    return canvas && canvas->behindWorld;
}

bool WorldColliderAt(Vector2 screen) {
    const Camera* cam = Camera::main();
    RaycastHit hit;
    return cam && Physics::Raycast(cam->ScreenPointToRay(Vector3(screen)), hit);
}
}  // namespace

std::vector<Canvas*> RootCanvasesInDrawOrder(const std::vector<Canvas*>& canvases) {
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases) {
        if (!HasCanvasAbove(c->gameObject())) roots.push_back(c);
    }
    // The sort must be stable: canvases that draw at the same place keep their order from the
    // list, and RaycastGraphic walks the result backwards to find the one on top.
    std::stable_sort(roots.begin(), roots.end(), Canvas::DrawsBefore);
    return roots;
}

std::vector<Canvas*> RootCanvasesInDrawOrder() {
    return RootCanvasesInDrawOrder(FindObjectsOfType<Canvas>());
}

void EventSystem::Install() {
    Engine& engine = Engine::Get();
    // A phase that is already set stays, so later calls change nothing.
    if (!engine.inputPhase) engine.inputPhase = &EventSystem::Process;
}

Graphic* EventSystem::RaycastGraphic(Vector2 screen) {
    const std::vector<Canvas*> canvases = RootCanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        if (Graphic* g = HitIn((*it)->gameObject(), screen)) return g;
    }
    return nullptr;
}

Selectable* EventSystem::SelectableFor(const GameObject* hit) {
    for (const GameObject* o = hit; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            // The nearest enabled control decides, even when it is not interactable: a greyed-out
            // button inside a live one yields null and does not pass the press to its parent. A
            // disabled component is skipped and the walk goes on upwards.
            if (s && s->enabled()) return s->IsInteractable() ? s : nullptr;
        }
    }
    return nullptr;
}

GameObject* EventSystem::currentSelectedGameObject() {
    return selected_ ? selected_->gameObject() : nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    Selectable* next = nullptr;
    if (object) {
        for (const auto& c : object->components()) {
            if (auto* s = dynamic_cast<Selectable*>(c.get())) {
                next = s;
                break;
            }
        }
    }
    Selectable* old = selected_.get();
    // Selecting the same control again calls nothing, so a press inside the text field being
    // edited does not end its edit.
    if (old == next) return;
    // Stored before the callbacks, so a handler that asks for the current selection gets the new
    // one.
    selected_ = next;
    if (old) old->OnDeselect();
    if (next) next->OnSelect();
}

void EventSystem::CancelPress() {
    Selectable* was = pressed_.get();
    // Cleared first, so the following frames send no drag and the real release brings neither a
    // second OnPointerUp nor a click.
    pressed_ = nullptr;
    if (was) was->OnPointerUp(Input::mousePosition());
}

bool EventSystem::IsPointerOverUI() {
    return RaycastGraphic(Input::mousePosition()) != nullptr;
}

void EventSystem::Process() {
    const Vector2 pos = Input::mousePosition();
    if (Input::RawPressed()) {
        KeyNavigation::PointerPressed();
        Graphic* hit = RaycastGraphic(pos);
        // A backdrop gives way to a world collider drawn in front of it, unless the backdrop
        // is a live control itself (one that catches every tap around an open panel).
        if (hit && BehindWorld(hit) && !SelectableFor(hit->gameObject()) && WorldColliderAt(pos))
            hit = nullptr;
        if (hit) Input::ConsumePointer();
        Selectable* target = hit ? SelectableFor(hit->gameObject()) : nullptr;
        // Selection comes before OnPointerDown: an InputField gets its focus in OnSelect and
        // places the caret on a press only when focused.
        SetSelectedGameObject(target ? target->gameObject() : nullptr);
        pressed_ = target;
        if (target) target->OnPointerDown(pos);
    } else if (Input::RawHeld() && pressed_) {
        pressed_->OnDrag(pos);
    }
    // Separate from the branches above, so a press and release within one frame still deliver
    // down, up and click in this one call.
    if (Input::RawReleased() && pressed_) {
        Selectable* was = pressed_.get();
        pressed_ = nullptr;
        was->OnPointerUp(pos);
        Graphic* hit = RaycastGraphic(pos);
        if (hit && SelectableFor(hit->gameObject()) == was) was->OnPointerClick();
    }
    // Runs after the pointer, so keys act on the selection that this frame's press has left.
    KeyNavigation::Process();
}
