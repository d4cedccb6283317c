// A list of handlers that something raises when it changes: the language table swapped in,
// the window's focus, the end of a frame. Subscribing returns an id that unsubscribes.
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    // Ids start at 1, so 0 can stand for "not subscribed".
    int Subscribe(Handler handler) {
        const int id = nextId_++;
        handlers_.emplace_back(id, std::move(handler));
        return id;
    }
    // An id this signal never gave out, or one already removed, changes nothing.
    void Unsubscribe(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    // Calls every handler in the order subscribed. A handler may subscribe or unsubscribe
    // others or itself; the change counts from the next raise.
    void Raise(Args... args) const {
        if (handlers_.empty()) return;
        const auto copy = handlers_;
        for (const auto& [id, handler] : copy) {
            if (handler) handler(args...);
        }
    }
    bool Empty() const { return handlers_.empty(); }
    void Clear() { handlers_.clear(); }

  private:
    std::vector<std::pair<int, Handler>> handlers_;
    int nextId_ = 1;
};
