/*
 * Samples the frame rate early in play and lowers the quality when it stays poor. Awake decides
 * whether to measure at all; the coroutine then reacts to runs of bad samples and, if they caused
 * no drop, judges the average at the end.
 */
#include "presentation/shadows_manager.h"

#include <algorithm>

#include "foundation/data.h"
#include "presentation/benchmark.h"
#include "presentation/game_quality_settings.h"

namespace td {

void ShadowsManager::Awake() {
    // DropToLow writes shadowsKey, so a machine that was dropped once is not measured again.
    if (Data::KeyExists("player_changed_settings") || Data::KeyExists(shadowsKey)) {
        Log::Info("ShadowsQuality - pomijam benchmark - save juz ustawiony");
        return;
    }
    // A level given on the command line is being measured: the benchmark would switch it (from low it
    // would even switch to high) and store a choice nobody made.
    if (RenderQuality::Current().lowOverride) {
        Log::Info("ShadowsQuality - benchmark skipped: the level is set on the command line");
        return;
    }
    StartCoroutine(RunBenchmark());
}

Routine ShadowsManager::RunBenchmark() {
    co_await WaitForSecondsRealtime{waitBeforeBenchmark};
    Log::Info("Started benchmark");
    const float start = Time::realtimeSinceStartup();
    int best = 0, good = 0, bad = 0, sum = 0, badRun = 0;
    bool secondLightOn = true;
    while (true) {
        const Benchmark::Sample sample = Benchmark::Sample::Now();
        co_await WaitForSecondsRealtime{sampleInterval};
        const int rate = sample.RateSince();
        fpsList.push_back(rate);
        sum += rate;
        best = std::max(best, rate);
        if (rate >= FPS_BOUND) {
            ++good;
            badRun = 0;
        } else {
            ++bad;
            ++badRun;
        }
        // With samples every 0.5 s, three bad ones in a row (1.5 s) cost the second light, then
        // five more (2.5 s) cost the high level. One good sample restarts the count.
        if (secondLightOn) {
            if (badRun >= 3) {
                if (Light* light = secondLight.get()) light->SetEnabled(false);
                secondLightOn = false;
                badRun = 0;
            }
        } else if (badRun >= 5) {
            DropToLow();
            break;
        }
        if (Time::realtimeSinceStartup() - start >= benchmarkDuration) break;
    }
    if (disabledShadows) co_return;
    const int samples = static_cast<int>(fpsList.size());
    const int average = samples > 0 ? sum / samples : 0;
    Log::Info(Str("MaxFps: ", best, " fpsOK: ", good, " fpsBad: ", bad, " avg: ", average));
    // The average is cut to a whole number: 719 over 30 samples gives 23, so the test means below
    // 24, in line with FPS_BOUND.
    if (average <= 23 && bad > good) DropToLow();
}

void ShadowsManager::DropToLow() {
    if (disabledShadows) return;
    Data::Set(shadowsKey, 1);
    if (GameQualitySettings* quality = GameQualitySettings::i) quality->SwapQuality();
    // Written after the swap, which stores a choice of its own, so the stored level ends up low
    // even without a settings component.
    Data::Set("LOW", 1);
    disabledShadows = true;
}

}  // namespace td
