// The keys panel: a row for each action of a running game with the key it has now. Pressing
// a row's button (a tap, or Enter on the focus ring) waits for the next key: a usable one
// becomes the action's (a key another action had swaps the two, and the line under the rows
// says so), Escape stops waiting, a key with a job of its own is refused with a word why.
// "Reset to defaults" gives every action its first key back. Everything is saved at once.
#pragma once

#include <optional>
#include <vector>

#include "frontend/key_bindings.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/key_navigation.h"
#include "platform/ui/text.h"

class KeysPanelController : public KeyTaker {
  public:
    struct Row {
        PlayAction action;
        Ref<Button> button;
        Ref<Text> named;   // a key with a name in the player's language (Space, the arrows)
        Ref<Text> letter;  // a letter or a digit, shown as itself
    };
    std::vector<Row> rows;
    Ref<Text> status;  // the line under the rows

    void Open();
    void Close();
    // The next key goes to this action.
    void Listen(PlayAction action);
    // What a key does while the panel listens (the panel's Update hands it every key).
    void Take(KeyCode key);
    void ResetToDefaults();
    // Shows every action's key and the line for the current state.
    void Refresh();
    std::optional<PlayAction> listening() const { return listening_; }

    // While it listens the keys are the panel's: no focus ring moves, Escape closes nothing.
    bool TakesKeys() const override;
    void Update() override;
    void OnEnable() override;

  private:
    void Say(const char* key);
    std::optional<PlayAction> listening_;
    int listenedFrom_ = 0;  // the first frame whose keys count (not the one that pressed)
};
