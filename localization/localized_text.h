// A label that shows the current language's text for its key. It keeps the text of its
// layout until a language table has been loaded, and "Text not found" for a key the table
// lacks.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/ui/text.h"

class LocalizedText : public Component {
  public:
    std::string key;

    // Sets the label from the current table; nothing without a ready language manager.
    void UpdateText();
    // Points the label at another key and shows its text (a panel that shows one of several
    // texts, such as the power-up names).
    void SetKey(const std::string& newKey);

    void Start() override;
    // A label hidden while the language changed catches up when it shows again.
    void OnEnable() override;

  private:
    Ref<Text> text;
    int shownVersion_ = -1;
};
