/*
 * Measures frame rate by comparing two readings of the frame counter and real clock, then averages
 * a batch of such rates in a coroutine.
 */
#include "presentation/benchmark.h"

#include <algorithm>
#include <cmath>

namespace td {

Benchmark::Sample Benchmark::Sample::Now() {
    return {Time::frameCount(), Time::realtimeSinceStartup()};
}

int Benchmark::Sample::RateSince() const {
    const Sample now = Now();
    const double seconds = static_cast<double>(now.time) - static_cast<double>(time);
    // No time has passed between the readings, so there is nothing to divide by.
    if (seconds <= 0.0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(now.frame - frame) / seconds));
}

Routine Benchmark::GetAverageFPS(float benchmarkDuration, float frequency, float waitBeforeBenchmark,
                                 bool continueInBackground, std::function<void(int)> callback) {
    co_await WaitForSecondsRealtime{waitBeforeBenchmark};
    // A duration of 1 with a frequency of 0.25 gives batches of 4; the lower bound of 1 keeps the
    // division by count valid.
    const int wanted = std::max(1, static_cast<int>(benchmarkDuration / std::max(0.01f, frequency)));
    int count = 0, sum = 0;
    while (true) {
        const Sample start = Sample::Now();
        co_await WaitForSecondsRealtime{frequency};
        const int rate = start.RateSince();
        if (count < wanted) {
            ++count;
            sum += rate;
        }
        if (count == wanted) {
            if (callback) callback(sum / count);
            if (!continueInBackground) co_return;
            // A new batch starts from nothing, so reports share no samples.
            count = 0;
            sum = 0;
        }
    }
}

}  // namespace td
