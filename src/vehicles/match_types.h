#pragma once
// The match-side records the vehicles read and write: participants, catalogue entries, powerups and
// the game state.
#include "economy/shop_manager.h"
#include "match/game_state.h"
#include "match/match_player.h"
#include "match/powerup_manager.h"
#include "match/powerup_type.h"
