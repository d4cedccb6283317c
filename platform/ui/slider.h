// A horizontal slider: a press or drag along its rectangle sets the value; the fill
// rectangle stretches to the value and the handle sits at it.
#pragma once

#include "platform/scene/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

class Slider : public Selectable {
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;    // its anchorMax.x follows the value
    Ref<RectTransform> handleRect;  // its anchors' x follow the value
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    // Clamped (and rounded for wholeNumbers); listeners hear it when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;

    void OnPointerDown(Vector2 screen) override;
    void OnDrag(Vector2 screen) override;
    // Left and right step the value by a tenth of its range (one for whole numbers).
    bool OnMove(NavAction direction) override;
    bool OnSubmit() override { return false; }
    void Awake() override;

  private:
    void SetFromPointer(Vector2 screen);
    float Clamp(float v) const;
    void Show();
    float value_ = 0;
};
