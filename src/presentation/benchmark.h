#pragma once
// Benchmark: a general frame-rate sampler. The game's own flow does not use it; tools and tests do.
#include <functional>

#include "platform/engine.h"

namespace td {

class Benchmark : public Component {
  public:
    // The frames per second over `seconds` of real time from now: round(frames / seconds elapsed).
    struct Sample {
        long frame = 0;
        float time = 0.f;
        static Sample Now();
        int RateSince() const;
    };

    // Waits, then samples every `frequency` seconds and reports the average of each
    // `benchmarkDuration / frequency` samples to `callback` (rounded down); ends after the first report
    // unless `continueInBackground`.
    Routine GetAverageFPS(float benchmarkDuration, float frequency, float waitBeforeBenchmark,
                          bool continueInBackground, std::function<void(int)> callback);
};

}  // namespace td
