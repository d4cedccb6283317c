// State tints and the interactable rule shared by every control.
#include "platform/ui/selectable.h"

#include "platform/ui/event_system.h"

// Picks one tint from the control's state, where disabled outweighs pressed and pressed outweighs
// selected, and reapplies it every frame, so a changed flag needs no notice.
bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled();
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic ? targetGraphic.get() : GetComponent<Graphic>();
    if (!g) return;
    Color tint = colors.normalColor;
    if (!interactable)
        tint = colors.disabledColor;
    else if (pressed_)
        tint = colors.pressedColor;
    else if (selected_)
        tint = colors.selectedColor;
    g->SetStateTint(tint);
}

void Selectable::OnDisable() {
    pressed_ = false;
    // Checked first so that disabling this control leaves another one's selection alone.
    if (EventSystem::currentSelectedGameObject() == gameObject())
        EventSystem::SetSelectedGameObject(nullptr);
    selected_ = false;
    ApplyTint();
}
