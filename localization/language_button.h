// A settings-panel button that switches the game to its language when pressed.
#pragma once

#include <string>

#include "platform/scene/component.h"

class LanguageButton : public Component {
  public:
    std::string language;   // the name that selects the language file, e.g. "English"
    int languageIndex = 0;  // this button's position among the panel's flags and buttons

    // Hooks OnClick to the button on the same object.
    void Start() override;

  private:
    void OnClick();
};
