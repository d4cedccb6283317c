// Text editing through the host's text input.
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/base/clipboard.h"
#include "platform/base/time.h"
#include "platform/scene/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace {
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point, or 0.
std::size_t Decode(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // The lead byte gives the length and the top bits; C0, C1 and F5 up never lead.
    const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    if (n == 0) return 0;
    cp = c & (0x7F >> n);
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (!IsContinuation(b(k))) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool Unwanted(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}
}  // namespace

int CodePointCount(std::string_view utf8) {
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
    utf8.resize(PreviousCodePoint(utf8, utf8.size()));
}

std::size_t NextCodePoint(std::string_view utf8, std::size_t offset) {
    if (offset >= utf8.size()) return utf8.size();
    ++offset;
    while (offset < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[offset])))
        ++offset;
    return offset;
}

std::size_t PreviousCodePoint(std::string_view utf8, std::size_t offset) {
    if (offset == 0) return 0;
    offset = std::min(offset, utf8.size()) - 1;
    while (offset > 0 && IsContinuation(static_cast<unsigned char>(utf8[offset]))) --offset;
    return offset;
}

std::string CleanFieldText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t n = Decode(utf8, i, cp);
        if (n == 0) {
            ++i;  // a stray byte
            continue;
        }
        if (!Unwanted(cp)) out.append(utf8.substr(i, n));
        i += n;
    }
    return out;
}

void InputField::SetText(const std::string& utf8) {
    const std::string old = text_;
    SetTextWithoutNotify(utf8);
    if (text_ != old) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& utf8) {
    text_ = TruncateCodePoints(CleanFieldText(utf8), characterLimit);
    caret_ = text_.size();
    Show();
}

void InputField::SetCaretPosition(std::size_t byteOffset) {
    byteOffset = std::min(byteOffset, text_.size());
    while (byteOffset > 0 && byteOffset < text_.size() &&
           IsContinuation(static_cast<unsigned char>(text_[byteOffset])))
        --byteOffset;
    caret_ = byteOffset;
    blinkFrom_ = Time::unscaledTime;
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
    if (focused_) SetCaretPosition(CaretAt(screen));
}

std::size_t InputField::CaretAt(Vector2 screen) const {
    const Text* label = textComponent.get();
    const RectTransform* rt = label ? label->GetComponent<RectTransform>() : nullptr;
    if (!rt || text_.empty()) return text_.size();
    const Rect r = rt->ScreenRect();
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
    std::size_t best = 0;
    float bestDistance = std::fabs(screen.x - left);
    for (std::size_t at = NextCodePoint(text_, 0);; at = NextCodePoint(text_, at)) {
        const float d =
            std::fabs(screen.x - (left + MeasureTextLine(text_.substr(0, at), px).advance));
        if (d < bestDistance) best = at, bestDistance = d;
        if (at >= text_.size()) break;
    }
    return best;
}

void InputField::StopTextInput() {
    if (!focused_) return;
    focused_ = false;
    if (Input::textInputListener) Input::textInputListener(false, 0, 0, 0, 0);
    Input::FeedComposition("");
}

bool InputField::OnMove(NavAction direction) {
    if (!focused_ || (direction != NavAction::Left && direction != NavAction::Right)) return false;
    caret_ = direction == NavAction::Left ? PreviousCodePoint(text_, caret_)
                                          : NextCodePoint(text_, caret_);
    blinkFrom_ = Time::unscaledTime;
    Show();
    return true;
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

bool InputField::Insert(std::string_view utf8) {
    std::string add = CleanFieldText(utf8);
    if (characterLimit > 0) {
        const int room = characterLimit - CodePointCount(text_);
        if (room <= 0) return false;
        add = TruncateCodePoints(add, room);
    }
    if (add.empty()) return false;
    text_.insert(caret_, add);
    caret_ += add.size();
    return true;
}

void InputField::Edited(const std::string& before) {
    blinkFrom_ = Time::unscaledTime;
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::Update() {
    Selectable::Update();
    if (focused_) {
        const std::string before = text_;
        const std::size_t caretBefore = caret_;
        if (Input::GetKeyDown(KeyCode::LeftArrow)) caret_ = PreviousCodePoint(text_, caret_);
        if (Input::GetKeyDown(KeyCode::RightArrow)) caret_ = NextCodePoint(text_, caret_);
        if (Input::GetKeyDown(KeyCode::Home)) caret_ = 0;
        if (Input::GetKeyDown(KeyCode::End)) caret_ = text_.size();
        if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
            const std::size_t from = PreviousCodePoint(text_, caret_);
            text_.erase(from, caret_ - from);
            caret_ = from;
        }
        if (Input::GetKeyDown(KeyCode::Delete) && caret_ < text_.size())
            text_.erase(caret_, NextCodePoint(text_, caret_) - caret_);
        Insert(Input::inputString());
        if (Input::GetKeyDown(KeyCode::Paste)) Insert(Clipboard::GetText());
        if (text_ != before || caret_ != caretBefore) Edited(before);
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
        textComponent->text = text_.substr(0, caret_) + composition + text_.substr(caret_);
        // The caret blinks twice a second while the field has the keyboard, and shows at
        // once after every edit or move.
        textComponent->showCaret =
            focused_ && std::fmod(Time::unscaledTime - blinkFrom_, 1.0) < 0.5;
        textComponent->caretPosition = static_cast<int>(caret_ + composition.size());
    }
    if (placeholder) placeholder->SetEnabled(text_.empty() && composition.empty());
}
