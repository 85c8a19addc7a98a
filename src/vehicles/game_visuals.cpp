#include "vehicles/game_visuals.h"

#include "vehicles/game_link.h"

namespace td {

GameVisuals GameVisuals::current() {
    return GameVisuals{game_link::SelectedCarModel(), game_link::SelectedBowler(), game_link::SelectedFlag(),
                       game_link::SelectedArena()};
}

namespace {
// A selection index outside its catalogue reads as the first entry.
template <typename List>
const typename List::value_type* At(const List& list, int index) {
    if (list.empty()) return nullptr;
    return &list[index >= 0 && static_cast<size_t>(index) < list.size() ? static_cast<size_t>(index) : 0];
}
}  // namespace

std::vector<std::pair<std::string, std::string>> GameVisuals::ToParams() const {
    const auto* car = At(game_link::Cars(), carId);
    const auto* ball = At(game_link::Bowlers(), bowlerId);
    const auto* flag = At(game_link::Flags(), flagId);
    return {{"car_name", car ? car->carName : ""},
            {"bowler_name", ball ? ball->bowlerName : ""},
            {"flag_name", flag ? flag->flagName : ""},
            {"map_name", mapId}};
}

}  // namespace td
