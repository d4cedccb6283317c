// A one-line text box: while selected it takes typed text from the host's text input (so
// input methods and every script work) and shows the composition in progress at the
// caret. It edits by the characters a player sees (grapheme clusters: a flag, an emoji with
// its skin tone, a letter with its marks, a Thai syllable's consonant with its vowel and
// tone): the caret moves over one with the arrow keys, Home, End and the pointer; Backspace
// and Delete remove one whole; the limit counts them and never cuts inside one. Paste
// (Ctrl+V) inserts the clipboard's text; Return submits. A frame's keys and texts are
// taken one by one in the order they came, however many there were. Tabs and line breaks
// become spaces, other control characters never get in, typed or pasted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/scene/input.h"
#include "platform/scene/object.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

class InputField : public Selectable {
  public:
    Ref<Text> textComponent;  // shows the text (and the caret while editing)
    Ref<Text> placeholder;    // shown while the text is empty
    int characterLimit = 0;   // in characters a player sees; 0 for no limit
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;  // on deselect and on submit
    UiEvent<const std::string&> onSubmit;   // Return

    const std::string& text() const { return text_; }
    // Cleaned (see CleanFieldText) and cut to the limit; the caret goes to the end.
    // Listeners hear a change.
    void SetText(const std::string& utf8);
    void SetTextWithoutNotify(const std::string& utf8);
    bool isFocused() const { return focused_; }
    // What Return does: onSubmit, then the edit ends (deselected, onEndEdit).
    void Submit();

    // The caret as a byte offset into text(), always between two characters.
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
    // One key or typed text; false once the field has let the keyboard go (Return).
    bool Take(const TextEvent& event);
    void Edited(const std::string& before);
    std::size_t CaretAt(Vector2 screen) const;

    std::string text_;
    std::size_t caret_ = 0;
    bool focused_ = false;
    double blinkFrom_ = 0;  // the caret shows for the first half of every second since
};

// The text a one-line field may hold: valid UTF-8 (ill-formed bytes dropped), tabs and line
// breaks (CR LF as one) as spaces, other control characters (C0, DEL, C1) dropped, and runs
// of combining marks bounded (Utf8::StreamSafe).
std::string CleanFieldText(std::string_view utf8);
