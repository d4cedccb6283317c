// What the keys panel shows and saves.
#include "frontend/keys_panel_controller.h"

#include "localization/localized_text.h"
#include "platform/base/time.h"
#include "platform/base/trace.h"
#include "platform/scene/input.h"
#include "prefs_sound/sfx_controller.h"

namespace {
void Click() {
    if (SFXController::Instance) SFXController::Instance->PlayClick();
}

// The language key of a key's name, or null for a letter or a digit (shown as itself).
const char* NameKey(KeyCode key) {
    // The answer also picks which of a row's two labels shows. Every bindable key that is not a
    // letter or digit needs a case here, or it appears under its KeyName.
    switch (key) {
        case KeyCode::Space:
            return "keys.name_space";
        case KeyCode::Return:
            return "keys.name_enter";
        case KeyCode::LeftArrow:
            return "keys.name_left";
        case KeyCode::RightArrow:
            return "keys.name_right";
        case KeyCode::UpArrow:
            return "keys.name_up";
        case KeyCode::DownArrow:
            return "keys.name_down";
        default:
            return nullptr;
    }
}

void ShowKey(Text* label, const char* key) {
    if (!label) return;
    // The text changes only through a LocalizedText on the label's own object; a label without one
    // stays as it is.
    if (auto* localized = label->GetComponent<LocalizedText>()) localized->SetKey(key);
}
}  // namespace

void KeysPanelController::Open() {
    Click();
    gameObject()->SetActive(true);
}

void KeysPanelController::Close() {
    if (SFXController::Instance) SFXController::Instance->PlayClickBack();
    // Dropped here so that listening() reports no wait on a closed panel.
    listening_.reset();
    gameObject()->SetActive(false);
}

// Each showing starts with no wait, and with the keys read again from the saved text.
void KeysPanelController::OnEnable() {
    listening_.reset();
    Refresh();
    Say("keys.hint");
}

void KeysPanelController::Listen(PlayAction action) {
    Click();
    listening_ = action;
    // The key that pressed the row's button may still be in this frame's keys. Enter pressed in
    // frame 100 is ignored until frame 101; otherwise it would be bound at once, being a bindable
    // key itself.
    listenedFrom_ = Time::frameCount + 1;
    Trace::Emit("keyBinding",
                {{"action", KeyBindings::ActionName(action)}, {"state", "listening"}});
    Refresh();
    Say("keys.press");
}

void KeysPanelController::Take(KeyCode key) {
    if (!listening_ || key == KeyCode::None) return;
    // Copied out because listening_ is emptied before the action is last used.
    const PlayAction action = *listening_;
    if (key == KeyCode::Escape) {
        listening_.reset();
        Trace::Emit("keyBinding",
                    {{"action", KeyBindings::ActionName(action)}, {"state", "cancelled"}});
        Refresh();
        Say("keys.hint");
        return;
    }
    if (!KeyBindings::Bindable(key)) {
        Trace::Emit("keyBinding", {{"action", KeyBindings::ActionName(action)},
                                   {"state", "refused"},
                                   {"key", KeyName(key)}});
        // The wait goes on after a refusal, so the next key is tried without pressing the row's
        // button again. The row still shows its ellipsis and needs no refresh.
        Say("keys.refused");
        return;
    }
    // Must come before Refresh, which would otherwise still draw this row as waiting. All rows are
    // redrawn because a swap changes a second one.
    listening_.reset();
    const std::optional<PlayAction> swapped = KeyBindings::Bind(action, key);
    Click();
    Trace::Emit("keyBinding", {{"action", KeyBindings::ActionName(action)},
                               {"state", "bound"},
                               {"key", KeyName(key)},
                               {"swappedWith", swapped ? KeyBindings::ActionName(*swapped) : ""}});
    Refresh();
    Say(swapped ? "keys.swapped" : "keys.hint");
}

void KeysPanelController::ResetToDefaults() {
    Click();
    listening_.reset();
    KeyBindings::ResetToDefaults();
    Trace::Emit("keyBinding", {{"action", ""}, {"state", "reset"}});
    Refresh();
    Say("keys.hint");
}

void KeysPanelController::Refresh() {
    for (Row& row : rows) {
        const KeyCode key = KeyBindings::KeyFor(row.action);
        const bool waiting = listening_ && *listening_ == row.action;
        const char* nameKey = NameKey(key);
        // Only one of the two labels is active at a time. A waiting row shows the letter label
        // with the ellipsis, Space or an arrow shows the named label, and a letter or digit shows
        // the letter label.
        if (row.named) row.named->gameObject()->SetActive(!waiting && nameKey);
        if (row.letter) row.letter->gameObject()->SetActive(waiting || !nameKey);
        if (nameKey) ShowKey(row.named.get(), nameKey);
        // While it waits the button shows an ellipsis, the same in every language.
        if (row.letter) row.letter->text = waiting ? "…" : (nameKey ? "" : KeyName(key));
    }
}

void KeysPanelController::Say(const char* key) {
    ShowKey(status.get(), key);
}

bool KeysPanelController::TakesKeys() const {
    // A wait alone is not enough: if the panel or a parent is hidden, the keys go back to the rest
    // of the game.
    return listening_.has_value() && gameObject()->activeInHierarchy();
}

void KeysPanelController::Update() {
    if (!listening_ || Time::frameCount < listenedFrom_) return;
    // A controller's button stops the waiting (its B could not, the keys being the panel's).
    if (!Input::buttonsDown().empty()) {
        // Handled as Escape, so a cancel has one path for the trace, the rows and the status line.
        Take(KeyCode::Escape);
        return;
    }
    // Several keys can go down in one frame. A refused one leaves the wait on, so the next is
    // tried; the first that binds or cancels ends the loop.
    for (KeyCode key : Input::keysDown()) {
        Take(key);
        if (!listening_) break;
    }
}
