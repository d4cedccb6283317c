// Text editing through the host's text input.
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/base/clipboard.h"
#include "platform/base/text_boundaries.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/base/utf8.h"
#include "platform/scene/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace {
// CleanFieldText has to ask this before IsControl: apart from 0x2028 and 0x2029 these are control
// characters too, and would vanish instead of becoming a space.
bool IsLineBreak(char32_t cp) {
    return cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C || cp == 0x85 || cp == 0x2028 ||
           cp == 0x2029;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}
}  // namespace

std::string CleanFieldText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8::DecodeAt(utf8, i, cp);
        if (n == 0) {
            i += Utf8::IllFormedLength(utf8, i);  // not text
            continue;
        }
        if (cp == '\t' || IsLineBreak(cp)) {
            // With "a\r\nb" the result is "a b": the extra step below passes one byte of the pair
            // and the common step at the end of the loop passes the other.
            out += ' ';
            // A Windows line end is one break: one space.
            if (cp == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (!IsControl(cp)) {
            out.append(utf8.substr(i, n));
        }
        i += n;
    }
    return Utf8::StreamSafe(out);
}

void InputField::SetText(const std::string& utf8) {
    // The comparison is made on the cleaned and cut text, so input that differs only in what gets
    // removed notifies nobody.
    const std::string old = text_;
    SetTextWithoutNotify(utf8);
    if (text_ != old) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& utf8) {
    text_ = TextBoundaries::TruncateCharacters(CleanFieldText(utf8), characterLimit);
    // The old offset may lie past the end of the new text or inside one of its characters, so it
    // cannot be kept.
    caret_ = text_.size();
    Show();
}

void InputField::SetCaretPosition(std::size_t byteOffset) {
    // Clamped to the text first, then moved to a character boundary, as every edit relies on the
    // caret never splitting a character.
    caret_ = TextBoundaries::CharacterStart(text_, std::min(byteOffset, text_.size()));
    blinkFrom_ = Time::unscaledTime;
    Show();
}

void InputField::Awake() {
    Selectable::Awake();
    Show();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    // A field that is already focused does not open the host's text input a second time.
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    caret_ = text_.size();
    blinkFrom_ = Time::unscaledTime;
    if (Input::textInputListener) {
        const RectTransform* rt = GetComponent<RectTransform>();
        const Rect r = rt ? rt->ScreenRect() : Rect{};
        Input::textInputListener(true, r.x, r.y, r.width, r.height);
    }
    Show();
}

void InputField::OnPointerDown(Vector2 screen) {
    Selectable::OnPointerDown(screen);
    // The event system selects the field before it passes on the press, so the first press on it
    // both focuses it and places the caret. A field that did not take the focus ignores the
    // position.
    if (focused_) SetCaretPosition(CaretAt(screen));
}

std::size_t InputField::CaretAt(Vector2 screen) const {
    const Text* label = textComponent.get();
    const RectTransform* rt = label ? label->GetComponent<RectTransform>() : nullptr;
    // With no label to measure against, or no text, the caret goes to the end.
    if (!rt || text_.empty()) return text_.size();
    const Rect r = rt->ScreenRect();
    // The font size is scaled to screen pixels, so that measured widths can be compared with
    // screen.x and the rectangle.
    const float px = label->fontSize * std::fabs(rt->ComputePlacement().scale.y);
    const float full = MeasureTextLine(text_, px).width;
    float left = r.x;  // where the line starts, as the renderer aligns it
    switch (label->alignment) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            left = r.x + (r.width - full) * 0.5f;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            left = r.x + r.width - full;
            break;
        default:
            break;
    }
    // Begins with the place before the first character and then tries the end of each one. With
    // boundaries 0, 10 and 20 pixels from the left and a press at 14, the distances are 14, 4 and
    // 6, so the second wins. On a tie the left one stays.
    std::size_t best = 0;
    float bestDistance = std::fabs(screen.x - left);
    const std::vector<std::size_t> bounds = TextBoundaries::Characters(text_);
    for (std::size_t k = 1; k < bounds.size(); ++k) {
        const std::size_t at = bounds[k];
        const float d =
            std::fabs(screen.x - (left + MeasureTextLine(text_.substr(0, at), px).advance));
        if (d < bestDistance) best = at, bestDistance = d;
    }
    return best;
}

void InputField::StopTextInput() {
    // Both OnDeselect and OnDisable come here; this check lets the host hear of the end once per
    // edit.
    if (!focused_) return;
    focused_ = false;
    if (Input::textInputListener) Input::textInputListener(false, 0, 0, 0, 0);
    Input::FeedComposition("");
}

bool InputField::OnMove(NavAction direction) {
    // For left and right in a focused field the answer is true even when the caret is at the end
    // of the text and cannot move, so key navigation does not carry the focus to a neighbour.
    if (!focused_ || (direction != NavAction::Left && direction != NavAction::Right)) return false;
    // An arrow key is among this frame's events, which Update takes in the order they came
    // (typed text before it lands left of the caret); only a controller's pad moves it here.
    const KeyCode arrow = direction == NavAction::Left ? KeyCode::LeftArrow : KeyCode::RightArrow;
    for (const TextEvent& event : Input::textEvents())
        if (event.key == arrow) return true;
    const std::string before = text_;
    const std::size_t caretBefore = caret_;
    Take(TextEvent{arrow, {}});
    if (caret_ != caretBefore) Edited(before);
    Show();
    return true;
}

void InputField::Submit() {
    onSubmit.Invoke(text_);
    // Deselecting ends the edit (onEndEdit) and stops the text input.
    if (EventSystem::currentSelectedGameObject() == gameObject()) {
        EventSystem::SetSelectedGameObject(nullptr);
    } else {
        // Reached, for example, when an onSubmit listener has already moved the selection. That
        // ran OnDeselect and cleared focused_, so this call returns early and onEndEdit does not
        // fire twice.
        OnDeselect();
    }
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    if (!focused_) return;
    // The text input stops before onEndEdit, so a listener finds isFocused() false and may select
    // another field.
    StopTextInput();
    Show();
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    // Comes before the base class's work and clears focused_, so disabling a field ends the edit
    // without onEndEdit, even if a deselect follows.
    StopTextInput();
    Selectable::OnDisable();
    Show();
}

bool InputField::Insert(std::string_view utf8) {
    std::string add = CleanFieldText(utf8);
    if (add.empty()) return false;
    if (characterLimit > 0) {
        // What goes in may join the characters beside it (a mark, a second flag letter), so
        // the whole text is counted: as many of the new characters as keep it in the limit.
        add = TextBoundaries::TruncateCharacters(add, characterLimit);
        const std::vector<std::size_t> pieces = TextBoundaries::Characters(add);
        // The boundaries include both ends, so there is one more of them than characters.
        std::size_t take = pieces.size() - 1;
        const auto fits = [&](std::size_t k) {
            const std::string candidate =
                text_.substr(0, caret_) + add.substr(0, pieces[k]) + text_.substr(caret_);
            return TextBoundaries::CharacterCount(candidate) <=
                   static_cast<std::size_t>(characterLimit);
        };
        while (take > 0 && !fits(take)) --take;
        add.resize(pieces[take]);
    }
    if (add.empty()) return false;
    text_.insert(caret_, add);
    caret_ += add.size();
    return true;
}

// Called for caret moves as well as text changes, since both restart the blink. The text before
// the event is passed in so that listeners are told only of a real change.
void InputField::Edited(const std::string& before) {
    blinkFrom_ = Time::unscaledTime;
    if (Trace::Enabled())
        Trace::Emit(
            "textField",
            {{"name", gameObject()->name},
             {"text", text_},
             {"characters", static_cast<int>(TextBoundaries::CharacterCount(text_))},
             {"caret", static_cast<int>(TextBoundaries::CharacterCount(text_.substr(0, caret_)))}});
    // Comes last because a listener may change this field; the blink and the trace are done by
    // then.
    if (text_ != before) onValueChanged.Invoke(text_);
}

// Changes text_ and caret_ without telling anyone. The callers compare both with their earlier
// values and call Edited, which is why the results of Insert are not looked at here.
bool InputField::Take(const TextEvent& event) {
    switch (event.key) {
        case KeyCode::None:
            Insert(event.text);
            break;
        case KeyCode::LeftArrow:
            caret_ = TextBoundaries::PreviousCharacter(text_, caret_);
            break;
        case KeyCode::RightArrow:
            caret_ = TextBoundaries::NextCharacter(text_, caret_);
            break;
        case KeyCode::Home:
            caret_ = 0;
            break;
        case KeyCode::End:
            caret_ = text_.size();
            break;
        case KeyCode::Backspace:
            if (caret_ > 0) {
                const std::size_t from = TextBoundaries::PreviousCharacter(text_, caret_);
                // Erases back to the previous boundary, so a letter goes together with its marks.
                // The caret has to follow, unlike with Delete, which removes what lies after it.
                text_.erase(from, caret_ - from);
                caret_ = from;
            }
            break;
        case KeyCode::Delete:
            if (caret_ < text_.size())
                text_.erase(caret_, TextBoundaries::NextCharacter(text_, caret_) - caret_);
            break;
        case KeyCode::Paste:
            Insert(Clipboard::GetText());
            break;
        case KeyCode::Return:
            Submit();
            return false;
        default:
            break;
    }
    return true;
}

void InputField::Update() {
    Selectable::Update();
    if (focused_) {
        // A copy: a listener may feed input or change the scene.
        const std::vector<TextEvent> events = Input::textEvents();
        for (const TextEvent& event : events) {
            const std::string before = text_;
            const std::size_t caretBefore = caret_;
            // Focus is checked again for each event, as a listener called for an earlier one may
            // have ended the edit.
            const bool goOn = focused_ && Take(event);
            // Done per event, not per frame: two texts that arrive in one frame give two
            // notifications, each with the text as it stood then.
            if (text_ != before || caret_ != caretBefore) Edited(before);
            // After Return the rest of this frame's events are dropped, so what was typed behind
            // it does not end up in the submitted text.
            if (!goOn || !focused_) break;
        }
    }
    // Needed even in a frame without events, since the blink and the composition change by
    // themselves.
    Show();
}

void InputField::Show() {
    const std::string composition = focused_ ? Input::compositionString() : std::string();
    if (textComponent) {
        // Typed text is shown literally; markup a player enters must not turn into colours.
        textComponent->richText = false;
        // The composition goes into the label only, never into text_, so it is neither reported
        // nor counted against the limit. With "abc", the caret after "ab" and "xy" in progress,
        // the label reads "abxyc" and its caret stands at 4.
        textComponent->text = text_.substr(0, caret_) + composition + text_.substr(caret_);
        // The caret blinks twice a second while the field has the keyboard, and shows at
        // once after every edit or move.
        textComponent->showCaret =
            focused_ && std::fmod(Time::unscaledTime - blinkFrom_, 1.0) < 0.5;
        textComponent->caretPosition = static_cast<int>(caret_ + composition.size());
    }
    // A composition alone hides the placeholder too, or the two would be drawn over each other.
    if (placeholder) placeholder->SetEnabled(text_.empty() && composition.empty());
}
