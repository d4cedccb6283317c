// A one-line text box: while selected it takes typed text from the host's text input
// (so input methods and every script work), shows the composition in progress, deletes
// one code point per Backspace and submits on Return.
#pragma once

#include <string>

#include "platform/object.h"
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
    void SetText(const std::string& utf8);  // cut to the limit; listeners hear a change
    void SetTextWithoutNotify(const std::string& utf8);
    bool isFocused() const { return focused_; }

    void OnSelect() override;
    void OnDeselect() override;
    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Show();
    void StopTextInput();
    std::string text_;
    bool focused_ = false;
};

// UTF-8 helpers the field's rules rest on.
int CodePointCount(const std::string& utf8);
std::string TruncateCodePoints(const std::string& utf8, int maxCodePoints);
// Removes the last code point (with its continuation bytes).
void PopCodePoint(std::string& utf8);
