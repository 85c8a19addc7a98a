// Start-up cost of synthesizing the whole sound catalogue and the music loop at the device rate.
#include <benchmark/benchmark.h>

#include "content/sound_catalogue.h"
#include "platform/headless/headless_audio.h"

namespace td {
namespace {

// Both benchmarks time only Register: the catalogue is loaded and the 44.1 kHz headless audio
// built before the loop, so reading the JSON is not counted. One audio object serves all
// iterations of a run.
void BM_SynthesizeCatalogue(benchmark::State& state) {
    SoundCatalogue catalogue = SoundCatalogue::Load(std::string(TD_DATA_DIR_DEFAULT) + "/sounds.json");
    HeadlessAudio audio(44100);
    for (auto _ : state) {
        SoundCatalogue::Loaded loaded = catalogue.Register(audio);
        benchmark::DoNotOptimize(loaded.effects.data());
    }
}
BENCHMARK(BM_SynthesizeCatalogue)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEffectsOnly(benchmark::State& state) {
    SoundCatalogue catalogue = SoundCatalogue::Load(std::string(TD_DATA_DIR_DEFAULT) + "/sounds.json");
    // Dropped before the loop, so the gap between this figure and BM_SynthesizeCatalogue's is
    // roughly the music's share.
    catalogue.music.reset();
    HeadlessAudio audio(44100);
    for (auto _ : state) {
        SoundCatalogue::Loaded loaded = catalogue.Register(audio);
        benchmark::DoNotOptimize(loaded.effects.data());
    }
}
BENCHMARK(BM_SynthesizeEffectsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace td
