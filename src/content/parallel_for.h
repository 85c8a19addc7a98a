#pragma once
// Start-up work made of independent pieces (synthesizing sounds, painting pictures) spread over a few
// threads, so the first frame does not wait for one core to do it all. `work` must touch only its own
// piece; the call returns when every piece is done.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace td {

inline void ParallelFor(size_t count, const std::function<void(size_t)>& work) {
    const size_t threads = std::min<size_t>({count, std::max(1u, std::thread::hardware_concurrency()), 4});
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& h : helpers)
        h.join();
}

}  // namespace td
