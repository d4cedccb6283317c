// An on/off switch: a click flips it; its graphic (a check mark) shows while on.
#pragma once

#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

class Toggle : public Selectable {
  public:
    Ref<Graphic> graphic;  // shown while on
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick() override;
    void Awake() override;

  private:
    void Show();
    bool isOn_ = true;
};
