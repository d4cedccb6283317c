// Focus moves by keys and controller buttons, going back, and the ring that shows the focus.
#include "platform/ui/key_navigation.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/graphics/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/selectable.h"

namespace {
constexpr const char* kRingObject = "FocusRing";

Vector2 Step(NavAction a) {
    switch (a) {
        case NavAction::Up:
            return {0, 1};
        case NavAction::Down:
            return {0, -1};
        case NavAction::Left:
            return {-1, 0};
        case NavAction::Right:
            return {1, 0};
        default:
            return {0, 0};
    }
}

bool IsDirection(NavAction a) {
    return a == NavAction::Up || a == NavAction::Down || a == NavAction::Left ||
           a == NavAction::Right;
}

Vector2 CenterOf(const Selectable* s) {
    const RectTransform* rt = s->GetComponent<RectTransform>();
    return rt ? rt->ScreenCenter() : Vector2{};
}

// The back handlers under an object, the one drawn on top first.
void CollectBack(const GameObject* o, std::vector<BackHandler*>& out) {
    if (!o->activeSelf() || o->IsPendingDestroy()) return;
    const auto& kids = o->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) CollectBack(it->get(), out);
    for (const auto& c : o->components()) {
        if (auto* b = dynamic_cast<BackHandler*>(c.get()); b && b->isActiveAndEnabled())
            out.push_back(b);
    }
}

// A pixel-made rounded outline: a bright band with a soft dark edge outside it, so it
// reads on pale cards and on dark backdrops alike.
std::shared_ptr<PixelImage> RingPixels() {
    constexpr int kSize = 64;
    constexpr float kRadius = 22, kBand = 7, kShadow = 3;
    auto px = std::make_shared<PixelImage>();
    px->width = px->height = kSize;
    px->rgba.assign(kSize * kSize, 0);
    const float half = kSize / 2.0f;
    const float inner = half - kShadow - kBand;  // distance of the band's inner edge
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Signed distance to a rounded square filling the picture.
            const float qx = std::abs(x + 0.5f - half) - (half - kRadius);
            const float qy = std::abs(y + 0.5f - half) - (half - kRadius);
            const float out = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                              std::min(std::max(qx, qy), 0.0f) - kRadius;
            const float depth = -out;  // inwards from the outer edge
            auto coverage = [](float d) { return std::clamp(d + 0.5f, 0.0f, 1.0f); };
            const float shapeIn = coverage(depth);                  // inside the outer edge
            const float holeIn = coverage(depth - (half - inner));  // inside the hole
            const float bandIn = coverage(depth - kShadow) - holeIn;
            const float shadow = std::max(0.0f, shapeIn - holeIn - bandIn);
            const float a = bandIn + shadow * 0.45f;
            if (a <= 0) continue;
            // The band white, the edge a deep plum; premultiplying is the renderer's job.
            const float mix = bandIn / a;
            const auto r = static_cast<std::uint32_t>(255 * mix + 60 * (1 - mix));
            const auto g = static_cast<std::uint32_t>(255 * mix + 20 * (1 - mix));
            const auto b = static_cast<std::uint32_t>(255 * mix + 70 * (1 - mix));
            const auto al =
                static_cast<std::uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
            px->Set(x, y, (r << 24) | (g << 16) | (b << 8) | al);
        }
    }
    return px;
}
}  // namespace

bool BackButton::OnBack() {
    if (!button || !KeyNavigation::IsReachable(button.get())) return false;
    button->OnPointerClick();
    return true;
}

// --- the ring -------------------------------------------------------------------------

FocusRing* FocusRing::Find() {
    for (FocusRing* r : FindObjectsOfType<FocusRing>()) {
        if (!r->gameObject()->IsPendingDestroy()) return r;
    }
    return nullptr;
}

FocusRing* FocusRing::Get() {
    if (FocusRing* r = Find()) return r;
    GameObject* root = GameObject::Create(kRingObject);
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kSortingOrder;
    return root->AddComponent<FocusRing>();
}

void FocusRing::Awake() {
    GameObject* o = GameObject::Create("Ring", gameObject());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    auto* image = o->AddComponent<Image>();
    image->sprite = KeyNavigation::RingSprite();
    image->type = ImageType::Sliced;
    image->raycastTarget = false;
    image->color = Color(1.0f, 0.84f, 0.35f, 1);  // a honey gold that shows on every card
    ring_ = image;
    o->SetActive(false);
}

void FocusRing::Update() {
    Selectable* target = nullptr;
    if (keyMode && !KeyNavigation::WorldTakesKeys()) {
        GameObject* sel = EventSystem::currentSelectedGameObject();
        Selectable* s = sel ? EventSystem::SelectableFor(sel) : nullptr;
        if (s && KeyNavigation::IsReachable(s)) target = s;
    }
    shownOn = target;
    if (!ring_) return;
    GameObject* ringObject = ring_->gameObject();
    if (!target) {
        if (ringObject->activeSelf()) ringObject->SetActive(false);
        return;
    }
    if (!ringObject->activeSelf()) ringObject->SetActive(true);
    const Rect r = target->GetComponent<RectTransform>()->ScreenRect();
    const float scale = GetComponent<Canvas>()->scaleFactor();
    const float gap = kGap + 4;  // the band starts inside the picture's soft edge
    auto* rt = ring_->GetComponent<RectTransform>();
    rt->SetAnchoredPosition({r.x / scale - gap, r.y / scale - gap});
    rt->sizeDelta = {r.width / scale + 2 * gap, r.height / scale + 2 * gap};
    // A slow breath, so the eye finds it; the reduced frame of a screenshot stays bright.
    const float breath = 0.5f + 0.5f * std::cos(static_cast<float>(Time::unscaledTime) * 4.0f);
    ring_->color.a = 0.8f + 0.2f * breath;
    lastCenter = {r.x + r.width / 2, r.y + r.height / 2};
}

// --- navigation -----------------------------------------------------------------------

namespace KeyNavigation {

NavAction ActionOf(KeyCode key) {
    switch (key) {
        case KeyCode::UpArrow:
            return NavAction::Up;
        case KeyCode::DownArrow:
            return NavAction::Down;
        case KeyCode::LeftArrow:
            return NavAction::Left;
        case KeyCode::RightArrow:
            return NavAction::Right;
        case KeyCode::Return:
        case KeyCode::Space:
            return NavAction::Submit;
        case KeyCode::Escape:
            return NavAction::Cancel;
        default:
            return NavAction::None;
    }
}

NavAction ActionOf(PadButton button) {
    switch (button) {
        case PadButton::DpadUp:
            return NavAction::Up;
        case PadButton::DpadDown:
            return NavAction::Down;
        case PadButton::DpadLeft:
            return NavAction::Left;
        case PadButton::DpadRight:
            return NavAction::Right;
        case PadButton::A:
            return NavAction::Submit;
        case PadButton::B:
            return NavAction::Cancel;
        default:
            return NavAction::None;
    }
}

bool IsReachable(const Selectable* s) {
    if (!s || !s->IsInteractable()) return false;
    const RectTransform* rt = s->GetComponent<RectTransform>();
    if (!rt) return false;
    const Vector2 c = rt->ScreenCenter();
    // A control scrolled out of its view is reached by scrolling, when the view is.
    if (const ScrollView* view = ScrollView::Holding(s->gameObject()); view && view->Scrollable()) {
        const Rect seen = view->VisibleRect();
        if (c.y < seen.y || c.y > seen.y + seen.height) {
            if (c.x < 0 || c.x > Screen::width) return false;
            const Graphic* hit = EventSystem::RaycastGraphic(
                {seen.x + seen.width * 0.5f, seen.y + seen.height * 0.5f});
            for (const GameObject* o = hit ? hit->gameObject() : nullptr; o; o = o->parent())
                if (o == view->gameObject()) return true;
            return false;
        }
    }
    if (c.x < 0 || c.y < 0 || c.x > Screen::width || c.y > Screen::height) return false;
    const Graphic* hit = EventSystem::RaycastGraphic(c);
    return hit && EventSystem::SelectableFor(hit->gameObject()) == s;
}

std::vector<Selectable*> ReachableControls() {
    std::vector<Selectable*> out;
    for (Selectable* s : FindObjectsOfType<Selectable>()) {
        if (IsReachable(s)) out.push_back(s);
    }
    return out;
}

Selectable* Neighbour(Vector2 from, NavAction direction, const std::vector<Selectable*>& among,
                      const Selectable* except) {
    const Vector2 d = Step(direction);
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : among) {
        if (s == except) continue;
        const Vector2 v = CenterOf(s) - from;
        const float along = v.x * d.x + v.y * d.y;
        if (along <= 1) continue;
        const float side = std::abs(v.x * d.y - v.y * d.x);
        const float score = along + 2 * side;
        if (!best || score < bestScore) {
            best = s;
            bestScore = score;
        }
    }
    return best;
}

Selectable* FirstOf(const std::vector<Selectable*>& among) {
    Selectable* best = nullptr;
    Vector2 bestAt;
    for (Selectable* s : among) {
        const Vector2 c = CenterOf(s);
        // Rows within a few pixels count as one row.
        if (!best || c.y > bestAt.y + 4 || (std::abs(c.y - bestAt.y) <= 4 && c.x < bestAt.x)) {
            best = s;
            bestAt = c;
        }
    }
    return best;
}

bool WorldTakesKeys() {
    for (KeyTaker* k : FindObjectsOfType<KeyTaker>()) {
        if (k->isActiveAndEnabled() && k->TakesKeys()) return true;
    }
    return false;
}

bool GoBack() {
    std::vector<BackHandler*> handlers;
    const std::vector<Canvas*> canvases = RootCanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        CollectBack((*it)->gameObject(), handlers);
    // Handlers outside every canvas come last.
    for (BackHandler* b : FindObjectsOfType<BackHandler>()) {
        if (b->isActiveAndEnabled() &&
            std::find(handlers.begin(), handlers.end(), b) == handlers.end())
            handlers.push_back(b);
    }
    for (BackHandler* b : handlers) {
        if (b->OnBack()) return true;
    }
    return false;
}

std::shared_ptr<Sprite> RingSprite() {
    static const std::shared_ptr<PixelImage> pixels = RingPixels();
    auto s = Sprite::FromPixels("FocusRing", pixels, {0.64f, 0.64f});
    for (float& b : s->border) b = 30;
    return s;
}

void PointerPressed() {
    if (FocusRing* r = FocusRing::Find()) r->keyMode = false;
}

namespace {
void Remember(FocusRing& ring) {
    ring.knownBefore.clear();
    for (Selectable* c : ReachableControls()) ring.knownBefore.emplace_back(c);
}

void Focus(Selectable* s) {
    EventSystem::SetSelectedGameObject(s->gameObject());
    Trace::Emit("focus", {{"name", s->gameObject()->name}});
}

// Where the focus goes when it has none: back to the control that opened what has just
// closed, else the highest control; only among those that stood still since the last
// look, and never a text field (it would take the keys before the player moved there).
Selectable* SettledFocus(FocusRing& ring) {
    std::vector<std::pair<Ref<Selectable>, Vector2>> now;
    for (Selectable* c : ReachableControls()) {
        if (!dynamic_cast<InputField*>(c)) now.push_back({Ref<Selectable>(c), CenterOf(c)});
    }
    std::vector<Selectable*> settled;
    for (const auto& [c, at] : now) {
        for (const auto& [was, wasAt] : ring.seenAt) {
            if (was.get() == c.get() && std::abs(wasAt.x - at.x) < 0.5f &&
                std::abs(wasAt.y - at.y) < 0.5f) {
                settled.push_back(c.get());
                break;
            }
        }
    }
    const bool allStill = settled.size() == now.size();
    ring.seenAt = std::move(now);
    if (settled.empty() || !allStill) return nullptr;
    auto in = [](const auto& list, const Selectable* c) {
        return std::any_of(list.begin(), list.end(), [c](const auto& e) {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(e)>>)
                return e == c;
            else
                return e.get() == c;
        });
    };
    for (size_t i = ring.openers.size(); i-- > 0;) {
        Selectable* o = ring.openers[i].get();
        if (o && in(settled, o)) {
            ring.openers.erase(ring.openers.begin() + static_cast<std::ptrdiff_t>(i),
                               ring.openers.end());
            return o;
        }
    }
    std::vector<Selectable*> fresh;
    for (Selectable* c : settled) {
        if (!in(ring.knownBefore, c)) fresh.push_back(c);
    }
    return FirstOf(fresh.empty() ? settled : fresh);
}

// One action; true when it was used (the key leaves this frame's input).
bool Act(NavAction a, FocusRing& ring) {
    if (a == NavAction::Cancel) {
        Remember(ring);
        return GoBack();
    }
    GameObject* sel = EventSystem::currentSelectedGameObject();
    Selectable* current = sel ? EventSystem::SelectableFor(sel) : nullptr;
    const bool editing = current && current->EditsWithKeys();
    const bool wasShown = (ring.keyMode || editing) && current && IsReachable(current);
    ring.keyMode = true;
    if (a == NavAction::Submit) {
        if (!current || !IsReachable(current)) return false;
        if (!wasShown) return true;  // the first key shows where the focus is
        Remember(ring);
        if (!current->OnSubmit()) return false;
        constexpr size_t kOpeners = 8;
        std::erase_if(ring.openers,
                      [current](const Ref<Selectable>& o) { return o.get() == current; });
        ring.openers.emplace_back(current);
        if (ring.openers.size() > kOpeners) ring.openers.erase(ring.openers.begin());
        return true;
    }
    if (!IsDirection(a)) return false;
    const std::vector<Selectable*> reachable = ReachableControls();
    if (current && IsReachable(current)) {
        if (!wasShown) return true;
        if (current->OnMove(a)) return true;
        Selectable* next = Neighbour(CenterOf(current), a, reachable, current);
        if (!next) return false;  // the edge: the key is the scene's (a menu's sheets)
        Focus(next);
        return true;
    }
    Selectable* next = nullptr;
    if (ring.lastCenter.x >= 0) next = Neighbour(ring.lastCenter, a, reachable, nullptr);
    if (!next) next = FirstOf(reachable);
    if (!next) return false;
    Focus(next);
    return true;
}
}  // namespace

void Process() {
    std::vector<std::pair<NavAction, int>> actions;  // with the key (>= 0) or button (< 0)
    for (KeyCode k : Input::keysDown())
        if (NavAction a = ActionOf(k); a != NavAction::None)
            actions.push_back({a, static_cast<int>(k)});
    for (PadButton b : Input::buttonsDown())
        if (NavAction a = ActionOf(b); a != NavAction::None)
            actions.push_back({a, -1 - static_cast<int>(b)});
    FocusRing* ring = FocusRing::Find();
    // With no key or button down and the ring out of key mode nothing below acts, so the
    // world is not asked (that is a ray through every canvas, each frame of play).
    if (Input::keysDown().empty() && Input::buttonsDown().empty() && !(ring && ring->keyMode))
        return;
    const bool world = WorldTakesKeys();
    if (ring && ring->keyMode && !world) {
        // Played by keys, the focus never gets lost: a panel that opened over the game, or
        // the one under a closed one, takes it at once (a text field waits for a move).
        GameObject* sel = EventSystem::currentSelectedGameObject();
        Selectable* s = sel ? EventSystem::SelectableFor(sel) : nullptr;
        if (!s || !IsReachable(s)) {
            Selectable* next = SettledFocus(*ring);
            if (next) Focus(next);
        } else {
            ring->seenAt.clear();
        }
    }
    if (world) {
        // Any key or button the game takes: the ring shows on the panel it opens next.
        if (Input::keysDown().empty() && Input::buttonsDown().empty()) return;
        if (!ring) ring = FocusRing::Get();
        ring->keyMode = true;
        Remember(*ring);
        return;
    }
    if (actions.empty()) return;
    if (!ring) ring = FocusRing::Get();
    for (const auto& [a, code] : actions) {
        if (!Act(a, *ring)) continue;
        if (code >= 0)
            Input::ConsumeKey(static_cast<KeyCode>(code));
        else
            Input::ConsumeButton(static_cast<PadButton>(-1 - code));
    }
}

}  // namespace KeyNavigation
