// A one-line text box: while selected it takes typed text from the host's text input (so
// input methods and every script work) and shows the composition in progress at the
// caret. The caret moves with the arrow keys, Home, End and the pointer; Backspace and
// Delete remove whole code points; Paste (Ctrl+V) inserts the clipboard's text; Return
// submits. Control characters and line breaks never get in, typed or pasted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

class InputField : public Selectable {
  public:
    Ref<Text> textComponent;  // shows the text (and the caret while editing)
    Ref<Text> placeholder;    // shown while the text is empty
    int characterLimit = 0;   // in code points; 0 for no limit
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;  // on deselect and on submit
    UiEvent<const std::string&> onSubmit;   // Return

    const std::string& text() const { return text_; }
    // Cleaned (see CleanFieldText) and cut to the limit; the caret goes to the end.
    // Listeners hear a change.
    void SetText(const std::string& utf8);
    void SetTextWithoutNotify(const std::string& utf8);
    bool isFocused() const { return focused_; }

    // The caret as a byte offset into text(), always between two code points.
    std::size_t caretPosition() const { return caret_; }
    void SetCaretPosition(std::size_t byteOffset);

    void OnSelect() override;
    void OnDeselect() override;
    // While editing, left and right move the caret; Return is the field's own submit.
    bool OnMove(NavAction direction) override;
    bool EditsWithKeys() const override { return focused_; }
    bool OnSubmit() override { return false; }
    // A press places the caret at the nearest boundary between two characters.
    void OnPointerDown(Vector2 screen) override;
    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Show();
    void StopTextInput();
    // Inserts what fits of utf8 (cleaned) at the caret; true when the text changed.
    bool Insert(std::string_view utf8);
    void Edited(const std::string& before);
    std::size_t CaretAt(Vector2 screen) const;

    std::string text_;
    std::size_t caret_ = 0;
    bool focused_ = false;
    double blinkFrom_ = 0;  // the caret shows for the first half of every second since
};

// UTF-8 helpers the field's rules rest on.
int CodePointCount(std::string_view utf8);
std::string TruncateCodePoints(const std::string& utf8, int maxCodePoints);
// Removes the last code point (with its continuation bytes).
void PopCodePoint(std::string& utf8);
// The byte offset of the code point after (before) the one at offset; the end (0) at the
// end (start).
std::size_t NextCodePoint(std::string_view utf8, std::size_t offset);
std::size_t PreviousCodePoint(std::string_view utf8, std::size_t offset);
// The text a one-line field may hold: invalid UTF-8, control characters (C0, DEL, C1), tabs,
// line breaks and the line and paragraph separators dropped.
std::string CleanFieldText(std::string_view utf8);
