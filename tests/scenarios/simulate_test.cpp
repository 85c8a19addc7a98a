// tether-derby simulate: the same seed from the same starting folder plays the same matches, a second
// run continues the profile of the first, a kill is saved at once, and bad flag values are refused.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/simulate_command.h"
#include "foundation/data.h"
#include "platform/store/sqlite_preferences.h"
#include "scenarios/game_world.h"

namespace td {
namespace {

using testing_support::TempFolder;

Options SimulateOptions(std::vector<std::pair<std::string, std::string>> extra, uint32_t seed = 7) {
    Options o;
    o.command = "simulate";
    o.seed = seed;
    o.extra = std::move(extra);
    return o;
}

std::vector<nlohmann::json> Simulate(const Options& o, const std::string& dir, int* status = nullptr) {
    std::ostringstream out, err;
    const int s = RunSimulate(o, dir, out, err);
    if (status) *status = s;
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The match as a hash of everything but the wall-clock time.
size_t Hash(std::vector<nlohmann::json> lines) {
    std::string all;
    for (auto& l : lines) {
        l.erase("wallSeconds");
        all += l.dump();
    }
    return std::hash<std::string>{}(all);
}

TEST(Simulate, SameSeedSameMatches) {
    const Options o = SimulateOptions({{"--matches", "2"}, {"--bots", "3"}});
    TempFolder a, b;
    const auto first = Simulate(o, a.path);
    const auto second = Simulate(o, b.path);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(Hash(first), Hash(second));
    for (const auto& line : first) {
        EXPECT_EQ(line["bots"], 3);
        EXPECT_EQ(line["players"].size(), 4u);
        EXPECT_EQ(line["arena"], "map01");
        EXPECT_EQ(line["roundTime"], 60);
        const std::string reason = line["endReason"];
        EXPECT_TRUE(reason == "time" || reason == "last_car" || reason == "player_destroyed") << reason;
        EXPECT_LE(static_cast<double>(line["simulatedSeconds"]), 60.0);
        EXPECT_GT(static_cast<long>(line["physicsSteps"]), 0);
    }
    EXPECT_EQ(first[1]["profile"]["PlayCount"], 2);
    const auto other = Simulate(SimulateOptions({{"--matches", "2"}, {"--bots", "3"}}, 8), TempFolder().path);
    EXPECT_NE(Hash(first), Hash(other)) << "another seed, another match";
}

TEST(Simulate, SecondRunContinuesTheProfile) {
    TempFolder folder;
    const Options o = SimulateOptions({{"--bots", "3"}, {"--player", "idle"}});
    const auto first = Simulate(o, folder.path);
    ASSERT_EQ(first.size(), 1u);
    const auto second = Simulate(o, folder.path);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["profile"]["PlayCount"], 2);
    // The second match's coins are added to the first's (a level reward may come on top).
    EXPECT_GE(second[0]["profile"]["totalPoints"].get<int>(),
              first[0]["profile"]["totalPoints"].get<int>() + second[0]["coinsBanked"].get<int>());
    EXPECT_GE(second[0]["profile"]["currentPlayerLevel"].get<int>(),
              first[0]["profile"]["currentPlayerLevel"].get<int>());
}

TEST(Simulate, BadFlagValuesAreRefused) {
    const std::vector<std::pair<std::string, std::string>> bad[] = {
        {{"--matches", "0"}},
        {{"--matches", "x"}},
        {{"--bots", "65"}},
        {{"--player", "robot"}},
        {{"--edition", "deluxe"}},
        {{"--arena", "map99"}},
        {{"--remote-config", "/no/such/file.json"}},
    };
    TempFolder folder;
    for (const auto& extra : bad) {
        std::ostringstream out, err;
        EXPECT_EQ(RunSimulate(SimulateOptions(extra), folder.path, out, err), 2) << extra[0].first;
        EXPECT_TRUE(out.str().empty());
        const std::string reason = err.str();
        EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
    }
}

// A kill and the coins it earns are on disk before the next frame: a crash later in the match loses
// neither. Read through a second connection to the file, the way the next start of the game would.
TEST(Simulate, APlayersKillIsOnDiskBeforeTheNextFrame) {
    TempFolder folder;
    const char* keys[] = {"GlobalKills", "currentPoints", "totalPoints"};
    int lastKills = 0, checked = 0;
    SimulateHooks hooks;
    hooks.onMatchFrame = [&] {
        const int kills = Data::GetInt("GlobalKills", 0);
        if (kills == lastKills) return;
        lastKills = kills;
        ++checked;
        auto disk = SqlitePreferences::Open(folder.path);
        for (const char* key : keys)
            EXPECT_EQ(disk->GetInt(key).value_or(-1), Data::GetInt(key, -2))
                << key << " after kill " << kills;
    };
    std::ostringstream out, err;
    // Seed 5: the player makes kills in this match (3 to 5 of them across recent physics settings).
    ASSERT_EQ(RunSimulate(SimulateOptions({{"--bots", "3"}}, 5), folder.path, out, err, hooks), 0)
        << err.str();
    EXPECT_GE(checked, 1) << "the player made no kill: pick another seed";
}

TEST(Simulate, StandardEditionAndAnotherArena) {
    TempFolder folder;
    int status = -1;
    const auto lines =
        Simulate(SimulateOptions({{"--bots", "2"}, {"--edition", "standard"}, {"--arena", "map02"}}),
                 folder.path, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["arena"], "map02");
}

}  // namespace
}  // namespace td
