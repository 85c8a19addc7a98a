#include "match/game_state.h"

#include "match/powerup_type.h"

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

const char* PowerupDisplayName(PowerupType type) {
    return type == PowerupType::MACHINEGUN ? "MACHINE GUN" : PowerupTypeName(type);
}

const char* PowerupTypeName(PowerupType type) {
    switch (type) {
        case PowerupType::SHIELD:
            return "SHIELD";
        case PowerupType::MACHINEGUN:
            return "MACHINEGUN";
        case PowerupType::CHAINSAW:
            return "CHAINSAW";
    }
    return "?";
}

}  // namespace td
