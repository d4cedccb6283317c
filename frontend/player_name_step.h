// The name step that the loading screen and PlayerNameController share: a panel with a
// proposed name, the submit handler that stores the trimmed name, and the switch to the
// next scene two seconds after the confirmation. An empty or blank name shakes the field
// and says that a name is needed; a counter beside the field shows the length against the
// field's limit, so a name cut at the limit shows as full.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

class PlayerNameStep : public Component {
  public:
    Ref<InputField> nameInputField;
    Ref<Button> submitButton;
    Ref<Text> confirmationText;  // hidden until a name is stored
    Ref<GameObject> playerNamePanel;
    Ref<Text> nameCounter;    // "7/16"
    Ref<Text> emptyNameLine;  // hidden until a blank name is submitted
    // The scene to go on to; the layout names one of ours.
    std::string nextSceneName = "MainGameScene";

    // How long "Player name updated!" shows before the scene switches (game time).
    static constexpr double kConfirmationSeconds = 2;

    // Hides the panel without storing anything (the menu's panel has a close button).
    void CloseNamePanel();

  protected:
    // Registers OnSubmitButtonPressed on submitButton, and the counter on the field.
    void ListenToSubmit();
    // A new player: a random name in the field and the panel shown.
    void AskForName();
    // Stores the trimmed name (flushed at once) and confirms it; a blank one only warns.
    void OnSubmitButtonPressed();
    Routine ProceedAfterConfirmation();
    Routine Shake();
    void ShowCount(const std::string& text);
    virtual void ProceedToNextScene();
};

// The text without the white space (Unicode's, the ideographic space included) at either end.
std::string TrimWhiteSpace(const std::string& utf8);
