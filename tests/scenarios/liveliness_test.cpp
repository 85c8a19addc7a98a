// Seeded autopilot matches on map01 are fights: every match sees kills. (The twenty-match figures,
// zone deaths and cars that stand still are measured by bench/match_bench.)
#include <gtest/gtest.h>

#include "app/simulate_command.h"
#include "scenarios/game_world.h"

namespace td {
namespace {

TEST(Liveliness, SeededAutopilotMatchesHaveKills) {
    testing_support::TempFolder folder;
    const LivelinessReport report = MeasureLiveliness(3, 7, folder.path);
    ASSERT_EQ(report.kills.size(), 3u);
    for (size_t i = 0; i < report.kills.size(); ++i)
        EXPECT_GE(report.kills[i], 2) << "match " << i + 1;
    std::printf("[liveliness] kills %d %d %d, zone deaths %d, cars standing still %d\n", report.kills[0],
                report.kills[1], report.kills[2], report.zoneDeaths, report.stuckCars);
}

}  // namespace
}  // namespace td
