// Whole matches headless, as `tether-derby simulate` plays them: how many times faster than real time
// a 60-second match runs with 8, 16, 32 and 64 bots on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "app/simulate_command.h"
#include "platform/engine.h"

namespace {

// Both benchmarks work in a temp folder named after the process id, emptied before each iteration
// and removed at the end. BM_Match runs one simulated match per iteration, parses the JSON it
// prints and adds its figures to running sums, which become counters after the loop. BM_Liveliness
// hands a whole batch of matches to MeasureLiveliness and publishes the report of the last
// iteration.
void BM_Match(benchmark::State& state) {
    const int bots = static_cast<int>(state.range(0));
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("td-match-bench-" + std::to_string(::getpid()))).string();
    double simulated = 0, wall = 0;
    long steps = 0, kills = 0, matches = 0;
    td::Log::SetStderrLevel(td::LogLevel::Error);
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        td::Options o;
        o.command = "simulate";
        // `matches` starts at 0 and grows by one per pass, so the three iterations use seeds 7, 8
        // and 9, the same for each bot count.
        o.seed = static_cast<uint32_t>(7 + matches);
        o.extra = {{"--bots", std::to_string(bots)}};
        std::ostringstream out, err;
        td::RunSimulate(o, dir, out, err);
        // The parse throws unless `out` holds exactly one JSON document, so nothing else may be
        // printed to that stream.
        const nlohmann::json line = nlohmann::json::parse(out.str());
        simulated += static_cast<double>(line["simulatedSeconds"]);
        wall += static_cast<double>(line["wallSeconds"]);
        steps += static_cast<long>(line["physicsSteps"]);
        for (const auto& p : line["players"])
            kills += static_cast<int>(p["kills"]);
        ++matches;
    }
    std::filesystem::remove_all(dir);
    // A ratio of sums, so longer matches weigh more than in a mean of ratios: 180 simulated
    // seconds in 6 wall seconds give 30.
    state.counters["realtimeFactor"] = wall > 0 ? simulated / wall : 0;
    state.counters["simulatedSeconds"] = simulated / static_cast<double>(matches);
    state.counters["msPerStep"] = steps > 0 ? 1000.0 * wall / static_cast<double>(steps) : 0;
    state.counters["killsPerMatch"] = static_cast<double>(kills) / static_cast<double>(matches);
}

}  // namespace

BENCHMARK(BM_Match)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kSecond)->Iterations(3);

namespace {

// Twenty seeded autopilot matches on map01: kills per match, zone deaths and cars stuck in play.
void BM_Liveliness(benchmark::State& state) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("td-liveliness-" + std::to_string(::getpid()))).string();
    td::Log::SetStderrLevel(td::LogLevel::Error);
    // Declared outside the loop because the counters and the label read it afterwards.
    td::LivelinessReport report;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        report = td::MeasureLiveliness(static_cast<int>(state.range(0)),
                                       static_cast<uint32_t>(state.range(1)), dir);
    }
    std::filesystem::remove_all(dir);
    state.counters["meanKills"] = report.MeanKills();
    state.counters["minKills"] = report.MinKills();
    state.counters["zoneDeaths"] = report.zoneDeaths;
    state.counters["stuckCars"] = report.stuckCars;
    state.counters["crawlingCars"] = report.crawlingCars;
    state.counters["realtimeFactor"] =
        report.wallSeconds > 0 ? report.simulatedSeconds / report.wallSeconds : 0;
    // Counters hold single numbers, so the kills of each match go into the label: 3 and 5 give
    // "kills: 3 5 ".
    std::string kills;
    for (int k : report.kills)
        kills += std::to_string(k) + " ";
    state.SetLabel("kills: " + kills);
}

}  // namespace

// The second argument is the first match's seed; further seeds show how much the figures vary.
BENCHMARK(BM_Liveliness)
    ->Args({20, 7})
    ->Args({20, 12})
    ->Args({20, 15})
    ->Args({20, 2000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
