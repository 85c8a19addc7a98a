// What a write to the stores costs: one Data.Set on the preferences file, and one full write of the
// document with a day's leaderboard (150 records).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/save_manager.h"
#include "platform/engine.h"
#include "platform/store/sqlite_preferences.h"

namespace {

using namespace td;

// Each benchmark makes its own temporary folder, points a store at it, times the calls in the loop
// and detaches the store before the folder is deleted. The preferences benchmarks go through Data
// bound to an SQLite store, while the document benchmark goes through the SaveManager component of
// a small scene.
struct LeaderboardRecord {
    std::string name;
    int score = 0;
    int avatarId = 0;
    std::string country;
};
// Generates the JSON conversions for the record; a field added to the struct is left out of the
// JSON until it is listed here too.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LeaderboardRecord, name, score, avatarId, country)

struct Folder {
    Folder() {
        // A writable array, because mkdtemp replaces the X's in place; `path` then keeps its own
        // copy after the array is gone.
        char pattern[] = "/tmp/td-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

void BM_DataSetInt(benchmark::State& state) {
    Folder folder;
    Log::SetStderrLevel(LogLevel::Warning);
    Data::Bind(SqlitePreferences::Open(folder.path));
    // Counts up so that no pass writes the same value as the one before.
    int32_t i = 0;
    for (auto _ : state)
        Data::Set("totalPoints", i++);
    // Unbinds before `folder` is destroyed, so Data does not still refer to this store when its
    // directory goes.
    Data::Bind(nullptr);
}
BENCHMARK(BM_DataSetInt);

void BM_DataSetDateTime(benchmark::State& state) {
    Folder folder;
    Data::Bind(SqlitePreferences::Open(folder.path));
    int i = 0;
    for (auto _ : state)
        Data::SetDateTime("NextBoostTime", DateTime{} + std::chrono::seconds(i++));
    Data::Bind(nullptr);
}
BENCHMARK(BM_DataSetDateTime);

void BM_DataGetInt(benchmark::State& state) {
    Folder folder;
    Data::Bind(SqlitePreferences::Open(folder.path));
    Data::Set("totalPoints", int32_t{5});
    for (auto _ : state)
        benchmark::DoNotOptimize(Data::GetInt("totalPoints", 0));
    Data::Bind(nullptr);
}
BENCHMARK(BM_DataGetInt);

void BM_ForceSyncMemoryFile(benchmark::State& state) {
    Folder folder;
    SaveManager::SetDataFolder(folder.path);
    {
        // The inner scope ends the scene and its SaveManager before the data folder is reset
        // below. The component has to be added before Instance is used.
        Scene scene;
        Engine engine(scene);
        scene.CreateGameObject("SaveManager")->AddComponent<SaveManager>();
        std::vector<LeaderboardRecord> board;
        // Record 25, for example, is "Rival25" with score 975, avatar 1 and country "FI".
        for (int i = 0; i < state.range(0); ++i)
            board.push_back({"Rival" + std::to_string(i), 1000 - i, i % 24, i % 2 ? "FI" : "BR"});
        SaveManager::Instance->SaveValue("leaderboardScores", board);
        SaveManager::Instance->SaveValue("playerKills", 41);
        SaveManager::Instance->SaveValue("rankingDate", "2026-12-23");
        for (auto _ : state)
            SaveManager::Instance->ForceSyncMemoryFile();
        state.counters["bytes"] = double(std::filesystem::file_size(SaveManager::FilePath()));
    }
    SaveManager::SetDataFolder("");
}
BENCHMARK(BM_ForceSyncMemoryFile)->Arg(150);

// The values a match end writes (coins, streak, level, play count, kills, an arena unlocked), as one
// transaction: durable (synchronous=FULL for the commit, arg 1) against the old way of one transaction
// per value (arg 0).
void BM_MatchEndCommit(benchmark::State& state) {
    Folder folder;
    Log::SetStderrLevel(LogLevel::Warning);
    Data::Bind(SqlitePreferences::Open(folder.path));
    const bool durable = state.range(0) == 1;
    int32_t i = 0;
    for (auto _ : state) {
        // Shared by both arms so they write the same eight keys. At i = 250 the total is 1250, the
        // streak 1, the level 4 and the kills 750.
        auto write = [&] {
            Data::Set("currentPoints", int32_t{0});
            Data::Set("totalPoints", 1000 + i);
            Data::Set("MaxSC", 1000 + i);
            Data::Set("WinStreak", i % 3);
            Data::Set("currentPlayerLevel", 2 + i / 100);
            Data::Set("PlayCount", i);
            Data::Set("GlobalKills", 3 * i);
            Data::Set("map_purchased@map02", int32_t{1});
        };
        if (durable) {
            // `banked` lives until the end of this block, so all the writes fall within its
            // lifetime and its end is timed too.
            Data::Transaction banked(/*durable=*/true);
            write();
        } else {
            write();
        }
        ++i;
    }
    Data::Bind(nullptr);
}
BENCHMARK(BM_MatchEndCommit)->Arg(0)->Arg(1);

}  // namespace
