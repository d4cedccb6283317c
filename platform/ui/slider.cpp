// Slider value rules and pointer dragging.
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

float Slider::Clamp(float v) const {
    // The limits may be given in reverse, but std::clamp needs its bounds in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // Equal limits give 0 instead of a division by zero; reversed ones still work: from 10 to 0, a
    // value of 7.5 gives 0.25.
    return maxValue == minValue ? 0 : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValue(float v) {
    const float old = value_;
    SetValueWithoutNotify(v);
    // Compares the stored values, so pushing past an end already reached tells no listener.
    if (value_ != old) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    Show();
}

void Slider::Show() {
    const float t = normalizedValue();
    if (fillRect) {
        fillRect->anchorMin.x = 0;
        fillRect->anchorMax.x = t;
    }
    if (handleRect) {
        handleRect->anchorMin.x = t;
        handleRect->anchorMax.x = t;
    }
}

void Slider::SetFromPointer(Vector2 screen) {
    const RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || !IsInteractable()) return;
    const Rect r = rt->ScreenRect();
    // Without a width the division below has no meaning, so the value stays.
    if (r.width <= 0) return;
    const float t = std::clamp((screen.x - r.x) / r.width, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(Vector2 screen) {
    Selectable::OnPointerDown(screen);
    SetFromPointer(screen);
}

void Slider::OnDrag(Vector2 screen) {
    SetFromPointer(screen);
}

void Slider::Awake() {
    Selectable::Awake();
    // Fits the starting value to the limits without calling the listeners.
    value_ = Clamp(value_);
    Show();
}

bool Slider::OnMove(NavAction direction) {
    if (direction != NavAction::Left && direction != NavAction::Right) return false;
    // Left and right are consumed even while disabled, so the focus stays here.
    if (!IsInteractable()) return true;
    const float step = wholeNumbers ? 1.0f : std::max(std::abs(maxValue - minValue) / 10.0f, 1e-6f);
    // With reversed limits Right lowers the value, so the handle still moves right: from 10 to 0,
    // 5 becomes 4.
    const float sign = (direction == NavAction::Right) == (maxValue >= minValue) ? 1.0f : -1.0f;
    SetValue(value_ + sign * step);
    return true;
}
