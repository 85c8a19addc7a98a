/*
 * Gives each GameState its text name; GameStateName reads it from the JSON enum table, so both
 * share one spelling.
 */
#include "match/game_state.h"

#include "platform/json_reader.h"

namespace td {

TD_JSON_ENUM(GameState, {"Menu", GameState::Menu}, {"Playing", GameState::Playing}, {"Dead", GameState::Dead},
             {"MatchEnd", GameState::MatchEnd}, {"OtherMenu", GameState::OtherMenu},
             {"Idle", GameState::Idle})

const char* GameStateName(GameState state) {
    return json_reader::EnumName(state);
}

}  // namespace td
