// Text editing through the host's text input.
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace {
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

int CodePointCount(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8) n += IsContinuation(c) ? 0 : 1;
    return n;
}

std::string TruncateCodePoints(const std::string& utf8, int maxCodePoints) {
    if (maxCodePoints <= 0) return utf8;
    int n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(utf8[i])) && n++ == maxCodePoints)
            return utf8.substr(0, i);
    }
    return utf8;
}

void PopCodePoint(std::string& utf8) {
    while (!utf8.empty()) {
        const unsigned char c = static_cast<unsigned char>(utf8.back());
        utf8.pop_back();
        if (!IsContinuation(c)) break;
    }
}

void InputField::SetText(const std::string& utf8) {
    const std::string old = text_;
    SetTextWithoutNotify(utf8);
    if (text_ != old) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& utf8) {
    text_ = TruncateCodePoints(utf8, characterLimit);
    Show();
}

void InputField::Awake() {
    Selectable::Awake();
    Show();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    if (Input::textInputListener) {
        const RectTransform* rt = GetComponent<RectTransform>();
        const Rect r = rt ? rt->ScreenRect() : Rect{};
        Input::textInputListener(true, r.x, r.y, r.width, r.height);
    }
    Show();
}

void InputField::StopTextInput() {
    if (!focused_) return;
    focused_ = false;
    if (Input::textInputListener) Input::textInputListener(false, 0, 0, 0, 0);
    Input::FeedComposition("");
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    if (!focused_) return;
    StopTextInput();
    Show();
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    StopTextInput();
    Selectable::OnDisable();
    Show();
}

void InputField::Update() {
    Selectable::Update();
    if (focused_) {
        std::string edited = text_;
        if (Input::GetKeyDown(KeyCode::Backspace)) PopCodePoint(edited);
        edited += Input::inputString();
        // Newlines and tabs have no place in a one-line field.
        std::erase_if(edited, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
        SetText(edited);
        if (Input::GetKeyDown(KeyCode::Return)) {
            onSubmit.Invoke(text_);
            // Deselecting ends the edit (onEndEdit) and stops the text input.
            if (EventSystem::currentSelectedGameObject() == gameObject()) {
                EventSystem::SetSelectedGameObject(nullptr);
            } else {
                OnDeselect();
            }
        }
    }
    Show();
}

void InputField::Show() {
    const std::string composition = focused_ ? Input::compositionString() : std::string();
    if (textComponent) {
        textComponent->richText = false;
        textComponent->text = text_ + composition;
        // The caret blinks twice a second while the field has the keyboard.
        textComponent->showCaret = focused_ && std::fmod(Time::unscaledTime, 1.0) < 0.5;
    }
    if (placeholder) placeholder->SetEnabled(text_.empty() && composition.empty());
}
