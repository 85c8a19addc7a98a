#include "match/game_state.h"

namespace td {

const char* GameStateName(GameState state) {
    switch (state) {
        case GameState::Menu:
            return "Menu";
        case GameState::Playing:
            return "Playing";
        case GameState::Dead:
            return "Dead";
        case GameState::MatchEnd:
            return "MatchEnd";
        case GameState::OtherMenu:
            return "OtherMenu";
        case GameState::Idle:
            return "Idle";
    }
    return "?";
}

}  // namespace td
