// A push button: fires onClick when a press that began on it is released over it.
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

class Button : public Selectable {
  public:
    UiEvent<> onClick;

    void OnPointerClick() override {
        if (IsInteractable()) onClick.Invoke();
    }
};
