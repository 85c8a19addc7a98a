#pragma once
// The participant records live with the cars that score on them.
#include "vehicles/match_player.h"
