// Timed routines as C++20 coroutines. A component method returns Routine and waits with
// co_await WaitForSeconds(s) (game time), WaitForSecondsRealtime(s) or NextFrame().
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime };
    Kind kind = Kind::None;
    double until = 0;  // the clock value to resume at; for NextFrame, the frame to wait out
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// Awaitables: each records what the routine waits for in its promise.
struct WaitBase {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};

struct WaitForSeconds : WaitBase {
    explicit WaitForSeconds(double seconds);
};
struct WaitForSecondsRealtime : WaitBase {
    explicit WaitForSecondsRealtime(double seconds);
};
// Resumes in the frame after the one it was awaited in, wherever in the frame that was.
struct NextFrame : WaitBase {
    NextFrame();
};
