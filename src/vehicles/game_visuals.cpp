/*
 * Takes a snapshot of the player's selection and turns it into named analytics values. The indexes
 * are fixed in current(), but ToParams looks the names up in the catalogues bound when it runs.
 */
#include "vehicles/game_visuals.h"

#include "vehicles/game_link.h"

namespace td {

GameVisuals GameVisuals::current() {
    return GameVisuals{GameLink::Current().SelectedCarModel(), GameLink::Current().SelectedBowler(),
                       GameLink::Current().SelectedFlag(), GameLink::Current().SelectedArena()};
}

namespace {
// A selection index outside its catalogue reads as the first entry.
template <typename List>
const typename List::value_type* At(const List& list, int index) {
    // Index 7 or -1 in a list of three gives entry 0; only an empty list gives null, which
    // ToParams reports as an empty name.
    if (list.empty()) return nullptr;
    return &list[index >= 0 && static_cast<size_t>(index) < list.size() ? static_cast<size_t>(index) : 0];
}
}  // namespace

std::vector<std::pair<std::string, std::string>> GameVisuals::ToParams() const {
    const auto* car = At(GameLink::Current().Cars(), carId);
    const auto* ball = At(GameLink::Current().Bowlers(), bowlerId);
    const auto* flag = At(GameLink::Current().Flags(), flagId);
    return {{"car_name", car ? car->carName : ""},
            {"bowler_name", ball ? ball->bowlerName : ""},
            {"flag_name", flag ? flag->flagName : ""},
            {"map_name", mapId}};
}

}  // namespace td
