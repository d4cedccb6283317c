// Describing the reachable controls, and acting on them for the host's mirror.
#include "platform/ui/accessible_mirror.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/trace.h"
#include "platform/graphics/text_markup.h"
#include "platform/scene/game_object.h"
#include "platform/scene/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace AccessibleMirror {
namespace {
// Describe sorts the reachable controls, turns them into plain descriptions for the host and keeps
// the controls themselves in this list, in the same order. Press, Focus, Step, SetText and Submit
// take an index into it and look it up through At, which checks again that the control can be
// reached. An index therefore holds only until the next Describe or DescribeJson, which rebuild
// the list. Announcements do not use the list: they gather or take a text and hand it to the
// speaker.
std::vector<Ref<Selectable>> described;

// The first shown, non-empty text under an object (itself included).
std::string CaptionUnder(GameObject* o) {
    // An inactive object ends its whole branch. The search goes depth first, so a text deep under
    // the first child comes before one on the second child.
    if (!o || !o->activeInHierarchy()) return "";
    if (const Text* t = o->GetComponent<Text>(); t && !t->text.empty()) return t->text;
    for (const auto& child : o->children())
        if (std::string c = CaptionUnder(child.get()); !c.empty()) return c;
    return "";
}

// A row's caption: the first text among the control's siblings.
std::string RowCaption(GameObject* o) {
    GameObject* row = o ? o->parent() : nullptr;
    if (!row) return "";
    for (const auto& sibling : row->children()) {
        if (sibling.get() == o) continue;
        if (const Text* t = sibling->GetComponent<Text>();
            t && !t->text.empty() && sibling->activeInHierarchy())
            return t->text;
    }
    return "";
}

std::string NameOf(Selectable& s) {
    if (!s.accessibleKey.empty() && nameOfKey)
        if (std::string n = nameOfKey(s.accessibleKey); !n.empty()) return n;
    // A text field is not named by a text under it. Its row's caption or its object name serves,
    // and what it holds goes out as its value.
    if (dynamic_cast<InputField*>(&s) == nullptr)
        if (std::string c = CaptionUnder(s.gameObject()); !c.empty()) return c;
    if (std::string c = RowCaption(s.gameObject()); !c.empty()) return c;
    return s.gameObject()->name;
}

Selectable* At(int index) {
    if (index < 0 || index >= static_cast<int>(described.size())) return nullptr;
    Selectable* s = described[static_cast<size_t>(index)].get();
    // Tested at the time of use, since a control may have been covered or hidden after it was
    // described.
    return s && KeyNavigation::IsReachable(s) ? s : nullptr;
}
}  // namespace

std::vector<Control> Describe() {
    std::vector<Selectable*> controls = KeyNavigation::ReachableControls();
    const auto place = [](const Selectable* s) {
        return s->GetComponent<RectTransform>()->ScreenRect();
    };
    std::stable_sort(controls.begin(), controls.end(), [&](Selectable* a, Selectable* b) {
        const Rect ra = place(a), rb = place(b);
        const float ya = ra.y + ra.height / 2, yb = rb.y + rb.height / 2;
        // Centres closer than half the smaller height count as one row, ordered by x. With heights
        // 100 and 40 the limit is 20: centres at 500 and 515 share a row, while 500 and 530 do
        // not, and the one at 530 comes first because y grows upwards.
        if (std::abs(ya - yb) > std::min(ra.height, rb.height) / 2) return ya > yb;
        return ra.x < rb.x;
    });
    // The ring is drawn only while the keys drive the focus and the world does not take
    // them (a game's dropper): that control is the one the page's focus follows.
    const FocusRing* ring = FocusRing::Find();
    const bool ringShown = ring && ring->keyMode && !KeyNavigation::WorldTakesKeys();
    const GameObject* selected = EventSystem::currentSelectedGameObject();
    // At least 1, so a screen without a size does not divide by zero below.
    const float w = std::max(1, Screen::width), h = std::max(1, Screen::height);
    std::vector<Control> out;
    described.clear();
    for (Selectable* s : controls) {
        Control c;
        if (auto* slider = dynamic_cast<Slider*>(s)) {
            c.role = "slider";
            // The position within the slider's range as a whole percent: 0.256 becomes "26".
            c.value =
                std::to_string(static_cast<int>(std::lround(slider->normalizedValue() * 100)));
        } else if (auto* toggle = dynamic_cast<Toggle*>(s)) {
            c.role = "switch";
            c.checked = toggle->isOn();
        } else if (auto* field = dynamic_cast<InputField*>(s)) {
            c.role = "textbox";
            c.value = field->text();
        } else {
            c.role = "button";
        }
        c.name = NameOf(*s);
        // An icon named by its key may carry a number (a power-up's count).
        if (!s->accessibleKey.empty() && c.value.empty()) c.value = CaptionUnder(s->gameObject());
        c.focused = ringShown && s->gameObject() == selected;
        const Rect r = place(s);
        c.left = r.x / w;
        // Turns the bottom-up y into a distance from the top: on a screen 1000 high, a control at
        // y 700 with height 100 has its upper edge at 800, so top is 0.2.
        c.top = 1 - (r.y + r.height) / h;
        c.width = r.width / w;
        c.height = r.height / h;
        out.push_back(std::move(c));
        // Added in step with out, so that a control's place in the returned list is the index At
        // expects.
        described.emplace_back(s);
    }
    return out;
}

std::string DescribeJson() {
    nlohmann::json list = nlohmann::json::array();
    for (const Control& c : Describe()) {
        const auto round = [](float v) { return std::round(v * 10000) / 10000; };
        list.push_back({{"role", c.role},
                        {"name", c.name},
                        {"value", c.value},
                        {"checked", c.checked},
                        {"focused", c.focused},
                        {"rect", {round(c.left), round(c.top), round(c.width), round(c.height)}}});
    }
    // With the default handler dump throws on invalid UTF-8. Here a bad byte in a name or a value
    // is replaced and the rest of the list still goes out.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Press(int index) {
    Selectable* s = At(index);
    if (!s) return false;
    Trace::Emit("mirror", {{"act", "press"}, {"name", s->gameObject()->name}});
    EventSystem::SetSelectedGameObject(s->gameObject());
    // The click is the fallback, used only when OnSubmit returns false.
    if (!s->OnSubmit()) s->OnPointerClick();
    return true;
}

bool Focus(int index) {
    Selectable* s = At(index);
    if (!s) return false;
    EventSystem::SetSelectedGameObject(s->gameObject());
    // Describe reports a control as focused only in key mode, so selecting it alone would not show
    // up in the mirror.
    FocusRing::Get()->keyMode = true;
    Trace::Emit("mirror", {{"act", "focus"}, {"name", s->gameObject()->name}});
    return true;
}

bool Step(int index, int direction) {
    Selectable* s = At(index);
    if (!s || direction == 0) return false;
    // Only the sign counts: -3 is one step left. The result is the control's own answer, so false
    // can also come from a control that was found.
    return s->OnMove(direction < 0 ? NavAction::Left : NavAction::Right);
}

bool SetText(int index, const std::string& utf8, int caret) {
    // At's null passes through the cast as null, so a stale index and another kind of control fail
    // the same test.
    auto* field = dynamic_cast<InputField*>(At(index));
    if (!field || !field->IsInteractable()) return false;
    if (!field->isFocused()) EventSystem::SetSelectedGameObject(field->gameObject());
    field->SetText(utf8);
    // Set after the text, because the offset refers to the new text. A negative caret becomes 0.
    field->SetCaretPosition(static_cast<std::size_t>(std::max(0, caret)));
    Trace::Emit("mirror",
                {{"act", "text"}, {"name", field->gameObject()->name}, {"text", field->text()}});
    return true;
}

bool Submit(int index) {
    auto* field = dynamic_cast<InputField*>(At(index));
    if (!field || !field->IsInteractable()) return false;
    Trace::Emit("mirror", {{"act", "submit"}, {"name", field->gameObject()->name}});
    if (!field->isFocused()) EventSystem::SetSelectedGameObject(field->gameObject());
    field->Submit();
    return true;
}

namespace {
void CollectTexts(GameObject* o, std::string& out) {
    // A control ends the branch with everything under it, while a text that is empty or nearly
    // transparent is left out alone and its children are still visited.
    if (!o || !o->activeInHierarchy() || o->GetComponent<Selectable>()) return;
    if (const Text* t = o->GetComponent<Text>(); t && !t->text.empty() && t->DrawColor().a > 0.1f) {
        // One sentence a text: a full stop between, unless the last one ended its own.
        const std::string ends = ".!?:";
        // "Level 3", "Well done!" and "Next" become "Level 3. Well done! Next".
        if (!out.empty()) out += ends.find(out.back()) != std::string::npos ? " " : ". ";
        out += StripColorMarkup(t->text);
    }
    for (const auto& child : o->children()) CollectTexts(child.get(), out);
}
}  // namespace

void AnnouncePanel(GameObject* panel) {
    std::string said;
    CollectTexts(panel, said);
    Announce(said);
}

void Announce(const std::string& text) {
    // A panel with nothing to say ends here, with neither a trace nor speech. Any other text is
    // traced even when no speaker is set.
    if (text.empty()) return;
    Trace::Emit("announce", {{"text", text}});
    if (speaker) speaker(text);
}

}  // namespace AccessibleMirror
