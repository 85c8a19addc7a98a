#pragma once
// Routines: C++20 coroutines that run across frames, owned by a component.
//
//   Routine Respawn() { co_await WaitForSeconds{3}; ... }
//   StartCoroutine(Respawn());
//
// A routine runs at once until its first wait; afterwards the scene resumes it in the routines phase
// of the frame once its wait is over. `co_await OtherRoutine()` runs the inner routine to its end first.
// Routines stop when their component is disabled, its object deactivated, or either destroyed.
#include <coroutine>
#include <functional>
#include <utility>

namespace td {

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, GameTime, RealTime, Frame, Predicate, Child };

    // Suspends unless the wait is already over (an inner routine that ended at once).
    struct Awaiter {
        bool suspend = true;
        bool await_ready() const noexcept { return !suspend; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct promise_type {
        ~promise_type() {
            if (child) child.destroy();
        }
        WaitKind wait = WaitKind::None;
        double until = 0;
        long frame = 0;
        std::function<bool()> predicate;
        Handle child;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        Awaiter await_transform(WaitForSeconds w);
        Awaiter await_transform(WaitForSecondsRealtime w);
        Awaiter await_transform(NextFrame);
        Awaiter await_transform(WaitUntil w);
        Awaiter await_transform(WaitWhile w);
        Awaiter await_transform(Routine&& inner);
        // A null routine (e.g. from a disabled feature) is awaited as nothing.
        Awaiter await_transform(std::nullptr_t) { return NextFrameAwait(); }

      private:
        Awaiter NextFrameAwait();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    // Resumes the routine (or the inner routine it waits for) if its wait is over; true while it runs.
    bool Tick();
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// What StartCoroutine returns, for StopCoroutine.
struct RoutineId {
    unsigned long value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace td
