// The physics of a real match, as `tether-derby simulate` plays it: the game scene built from data/ (its
// physics settings, cars, chains, balls and arena), a seeded autopilot match with B bots, so every run
// starts from the same state and plays the same steps.
//
// BM_MatchStep times the first kFrames frames of the match (one physics step each) and, in the same
// frames, the time spent inside Bullet's own stepSimulation: the ratio of the two is the cost of the
// game around Bullet (drivers, contacts, sync), measured on one run so machine noise hits both alike.
// BM_MatchWorldBulletAlone steps that world with stepSimulation alone from a moment of the same match:
// the floor without any game code (the cars coast, so it drifts from the real workload over time).
//
// Run pinned to one core, e.g. `taskset -c 3 build/default/bench/physics_bench`; each figure is
// repeated five times and the median, spread and coefficient of variation are reported.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/simulate_command.h"
#include "match/game_manager.h"
#include "platform/bullet/bullet_world.h"
#include "platform/engine.h"

namespace td {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 1;      // a match that runs its full minute
constexpr long kFrames = 2000;     // 40 s of play
constexpr long kAloneFrom = 250;   // the bullet-alone run starts 5 s into the match
constexpr long kAloneSteps = 500;  // and steps 10 s

std::string BenchFolder(const char* what) {
    return (std::filesystem::temp_directory_path() / (std::string(what) + std::to_string(::getpid())))
        .string();
}

// Plays one seeded match; `watch` runs before every frame of it with the frame's index in play (or -1
// while the match is not in play).
void PlayMatch(int bots, const std::function<void(long)>& watch) {
    const std::string dir = BenchFolder("td-physics-bench-");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Log::SetStderrLevel(LogLevel::Error);
    Options o;
    o.command = "simulate";
    o.seed = kSeed;
    o.extra = {{"--bots", std::to_string(bots)}};
    long played = 0;
    SimulateHooks hooks;
    hooks.onMatchFrame = [&] {
        GameManager* gm = GameManager::Instance;
        const bool playing = gm && gm->state == GameState::Playing;
        watch(playing ? played++ : -1);
    };
    std::ostringstream out, err;
    RunSimulate(o, dir, out, err, hooks);
    std::filesystem::remove_all(dir);
}

void MinMax(benchmark::internal::Benchmark* b) {
    b->Repetitions(5)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

void BM_MatchStep(benchmark::State& state) {
    const int bots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        long frames = 0;
        double game = 0, bullet = 0;
        Clock::time_point last;
        double lastBullet = 0;
        bool marked = false;
        PlayMatch(bots, [&](long index) {
            BulletWorld* world = BulletWorld::Active();
            if (index < 0 || !world || index > kFrames) {
                marked = false;
                return;
            }
            const Clock::time_point now = Clock::now();
            if (marked) {
                game += std::chrono::duration<double>(now - last).count();
                bullet += world->bulletSeconds() - lastBullet;
                ++frames;
            }
            last = now;
            lastBullet = world->bulletSeconds();
            marked = true;
        });
        const double n = std::max(1.0, static_cast<double>(frames));
        state.SetIterationTime(game / n);
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["gameUs"] = 1e6 * game / n;
        state.counters["bulletUs"] = 1e6 * bullet / n;
        state.counters["gameOverBullet"] = bullet > 0 ? game / bullet : 0;
        state.counters["realtimeFactor"] = game > 0 ? n * Time::kFixedDeltaTime / game : 0;
    }
    state.counters["bots"] = bots;
}

void BM_MatchWorldBulletAlone(benchmark::State& state) {
    const int bots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double seconds = 0;
        PlayMatch(bots, [&](long index) {
            BulletWorld* world = BulletWorld::Active();
            if (index != kAloneFrom || !world) return;
            const int n = world->settings().substeps;
            const float h = Time::kFixedDeltaTime / static_cast<float>(n);
            const Clock::time_point start = Clock::now();
            for (long s = 0; s < kAloneSteps; ++s)
                for (int k = 0; k < n; ++k)
                    world->dynamics()->stepSimulation(h, 0, h);
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        });
        state.SetIterationTime(seconds / kAloneSteps);
        state.counters["bulletUs"] = 1e6 * seconds / kAloneSteps;
    }
    state.counters["bots"] = bots;
}

BENCHMARK(BM_MatchStep)->Arg(8)->Arg(32)->Arg(64)->Apply(MinMax);
BENCHMARK(BM_MatchWorldBulletAlone)->Arg(8)->Apply(MinMax);

}  // namespace
}  // namespace td
