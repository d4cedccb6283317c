// The handler lists of UI controls (a button's onClick, a slider's onValueChanged).
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class UiEvent {
  public:
    void AddListener(std::function<void(Args...)> listener) {
        listeners.push_back(std::move(listener));
    }
    void RemoveAllListeners() { listeners.clear(); }
    // Calls every listener in the order added. A listener may add or remove listeners;
    // the change counts from the next call.
    void Invoke(Args... args) const {
        const auto copy = listeners;
        for (const auto& fn : copy) {
            if (fn) fn(args...);
        }
    }
    std::size_t Count() const { return listeners.size(); }

    std::vector<std::function<void(Args...)>> listeners;
};
