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

template <typename Work>
auto RunInBackground(Work work) -> std::future<std::invoke_result_t<Work&>> {
    return std::async(std::launch::async, [work = std::move(work)]() mutable {
        LowerThisThreadsPriority();
        return std::invoke(work);
    });
}

}  // namespace td
