// The video player's costs: decoding one picture of a rewarded clip (640x360) and of a promotion loop
// (320x180) on one core, and the memory a clip holds while it plays and after it closes, over 20 shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "content/game_data.h"
#include "platform/engine.h"
#include "platform/local/webm_decoder.h"
#include "platform/video.h"

namespace {

long ResidentKilobytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void DecodePictures(benchmark::State& state, const std::string& clip) {
    td::WebmDecoder decoder;
    std::string error;
    if (!decoder.OpenFile(td::GameDataPath(clip), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> rgba;
    double at = 0;
    for (auto _ : state) {
        if (!decoder.DecodeNext(rgba, at)) {
            state.PauseTiming();
            decoder.Rewind();
            state.ResumeTiming();
            decoder.DecodeNext(rgba, at);
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    state.counters["width"] = decoder.info().width;
    state.counters["height"] = decoder.info().height;
}

void BM_DecodeRewardedClipPicture(benchmark::State& state) {
    DecodePictures(state, "videos/trailer_arena.webm");
}
BENCHMARK(BM_DecodeRewardedClipPicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DecodePromotionLoopPicture(benchmark::State& state) {
    DecodePictures(state, "promo/derby_loop_a.webm");
}
BENCHMARK(BM_DecodePromotionLoopPicture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Twenty (and sixty) shows of a rewarded clip's first two seconds through the player, as the full-screen
// video plays them: the resident memory while playing and after each close.
void BM_TwentyShowsMemory(benchmark::State& state) {
    td::Scene scene("bench");
    auto* player = scene.CreateGameObject("Player")->AddComponent<td::VideoPlayer>();
    player->url = td::GameDataPath("videos/trailer_arena.webm");
    long playingFirst = 0, playingLast = 0, closedFirst = 0, closedLast = 0, before = ResidentKilobytes();
    for (auto _ : state) {
        for (int show = 0; show < state.range(0); ++show) {
            player->Play();
            while (player->framesShown() < 60) {
                player->Advance(1.0 / 30.0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const long playing = ResidentKilobytes();
            player->Stop();
            const long closed = ResidentKilobytes();
            if (show == 0) {
                playingFirst = playing;
                closedFirst = closed;
            }
            playingLast = playing;
            closedLast = closed;
        }
    }
    state.counters["rss_before_kb"] = static_cast<double>(before);
    state.counters["rss_playing_first_kb"] = static_cast<double>(playingFirst);
    state.counters["rss_playing_last_kb"] = static_cast<double>(playingLast);
    state.counters["rss_closed_first_kb"] = static_cast<double>(closedFirst);
    state.counters["rss_closed_last_kb"] = static_cast<double>(closedLast);
}
BENCHMARK(BM_TwentyShowsMemory)->Arg(20)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
