// The base of UI controls the pointer can press and the event system can select:
// interactable flag, tint states on a target graphic, and the pointer callbacks.
#pragma once

#include <string>

#include "platform/base/color.h"
#include "platform/base/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/input.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor = Color::FromHex(0xC8C8C8);
    Color selectedColor = Color::White();
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
};

class Selectable : public Component {
  public:
    bool interactable = true;
    // A language key that names a control without a caption of its own (an icon button)
    // for assistive technology (accessible_mirror.h).
    std::string accessibleKey;
    // The graphic that shows the state; null: the Graphic on the same object, if any.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    // Interactable, enabled and on an active object.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    bool isSelected() const { return selected_; }

    // Called by the event system (screen pixels, origin bottom left).
    virtual void OnPointerDown(Vector2 screen) { pressed_ = true; }
    virtual void OnDrag(Vector2 screen) {}
    virtual void OnPointerUp(Vector2 screen) { pressed_ = false; }
    // Release over the same control the press began on.
    virtual void OnPointerClick() {}
    // Keys and controller buttons (see key_navigation.h). OnMove: a direction while this
    // control has the focus; true keeps it here (a slider's value, a text field's caret)
    // instead of moving the focus. OnSubmit: Enter, Space or the controller's A; false
    // leaves the key to the control's own handling (a text field's Return).
    virtual bool OnMove(NavAction direction) { return false; }
    // True while the control edits with the keys (a text field being typed in): they are
    // its own from the first press, the ring shown or not.
    virtual bool EditsWithKeys() const { return false; }
    virtual bool OnSubmit() {
        OnPointerClick();
        return true;
    }
    virtual void OnSelect() { selected_ = true; }
    virtual void OnDeselect() { selected_ = false; }

    void Awake() override { ApplyTint(); }
    void Update() override { ApplyTint(); }
    void OnDisable() override;

  protected:
    void ApplyTint();

  private:
    bool pressed_ = false;
    bool selected_ = false;
};
