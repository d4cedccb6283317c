// Toggle state and its check mark.
#include "platform/ui/toggle.h"

// Every state change goes through SetIsOnWithoutNotify, which refreshes the graphic; SetIsOn skips
// an unchanged value and invokes the event only after the new state is stored.
void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    Show();
}

void Toggle::OnPointerClick() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Awake() {
    Selectable::Awake();
    Show();
}

void Toggle::Show() {
    if (graphic) graphic->SetEnabled(isOn_);
}
