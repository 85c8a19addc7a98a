#pragma once
// Work that start-up hands to a worker while the main thread opens the window (sounds, pictures). The
// worker runs at a lower priority: on a machine with two cores it takes the time the main thread leaves
// instead of slowing the window down, and where cores are free it makes no difference.
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace td {

// Lowers the calling thread's priority (its nice value), as far as the system allows.
void LowerThisThreadsPriority();

// Numbers on the calling thread are read and written the C way ("0.5") from now on, whatever the
// process's locale is switched to meanwhile. The window's video start switches it to the player's for a
// moment (the X input method reads the locale's tables), while start-up workers parse the data files:
// with a decimal comma, "0.5" would read as 0.
void UseClassicNumbersOnThisThread();

template <typename Work>
auto RunInBackground(Work work) -> std::future<std::invoke_result_t<Work&>> {
    return std::async(std::launch::async, [work = std::move(work)]() mutable {
        LowerThisThreadsPriority();
        UseClassicNumbersOnThisThread();
        return std::invoke(work);
    });
}

}  // namespace td
