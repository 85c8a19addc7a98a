#pragma once
// The player's current selection of car, ball, flag and arena, as reported to analytics.
#include <string>
#include <utility>
#include <vector>

namespace td {

struct GameVisuals {
    int carId = 0;
    int bowlerId = 0;
    int flagId = 0;
    std::string mapId;

    static GameVisuals current();
    // "car_name", "bowler_name", "flag_name", "map_name", in this order.
    std::vector<std::pair<std::string, std::string>> ToParams() const;
};

}  // namespace td
