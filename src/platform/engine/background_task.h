#pragma once
// Work that start-up hands to a worker while the main thread opens the window (sounds, pictures). The
// worker runs at a lower priority: on a machine with two cores it takes the time the main thread leaves
// instead of slowing the window down, and where cores are free it makes no difference.
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

namespace td {

// Lowers the calling thread's priority (its nice value), as far as the system allows.
void LowerThisThreadsPriority();

// Puts the calling thread on the idle policy: it runs only where no thread of normal priority wants the
// core, and such a thread takes the core back the moment it wakes.
void PutThisThreadOnIdlePolicy();

// Numbers on the calling thread are read and written the C way ("0.5") from now on, whatever the
// process's locale is switched to meanwhile. The window's video start switches it to the player's for a
// moment (the X input method reads the locale's tables), while start-up workers parse the data files:
// with a decimal comma, "0.5" would read as 0.
void UseClassicNumbersOnThisThread();

// Runs `work` on a new thread that first takes `priority` and the classic numbers.
template <typename Work>
auto RunOnWorker(void (*priority)(), Work work) -> std::future<std::invoke_result_t<Work&>> {
    return std::async(std::launch::async, [priority, work = std::move(work)]() mutable {
        priority();
        UseClassicNumbersOnThisThread();
        return std::invoke(work);
    });
}

template <typename Work>
auto RunInBackground(Work work) -> std::future<std::invoke_result_t<Work&>> {
    return RunOnWorker(LowerThisThreadsPriority, std::move(work));
}

// Like RunInBackground, for start-up work the window must never wait behind. The video start waits on
// the X server hundreds of times, and on two cores a worker of a lower nice value still delays each of
// those wake-ups by a slice of the scheduler; a worker on the idle policy gives the core back at once.
// On a machine busy with other programs such a worker may not run at all: take its result with
// TakeWithin, and do the work in place when it does not come.
template <typename Work>
auto RunWhenIdle(Work work) -> std::future<std::invoke_result_t<Work&>> {
    return RunOnWorker(PutThisThreadOnIdlePolicy, std::move(work));
}

// How long start-up waits for an idle worker's result before doing the work itself: far longer than the
// work takes on a core of its own, short enough that a busy machine still starts the game.
inline constexpr std::chrono::milliseconds kIdleWorkerPatience{250};

// The result, when it comes within `patience`; nothing otherwise (the future stays valid).
template <typename T>
std::optional<T> TakeWithin(std::future<T>& result,
                            std::chrono::milliseconds patience = kIdleWorkerPatience) {
    if (!result.valid() || result.wait_for(patience) != std::future_status::ready) return std::nullopt;
    return result.get();
}

}  // namespace td
