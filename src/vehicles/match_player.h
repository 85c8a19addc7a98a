#pragma once
// One participant of a match: the player or a bot, with its car, name, avatar and kill count. The
// match keeps the records; the cars score on them.
#include <string>

#include "platform/engine.h"

namespace td {

class CarBase;

class MatchPlayer {
  public:
    bool isPlayer = false;
    bool isBot = false;
    // Avatar picture name (from the avatar catalogue).
    std::string avatar;
    int avatarId = 0;
    Ref<CarBase> car;
    std::string name;
    int kills = 0;
    int carTheme = 0;
    int bowlerTheme = 0;
    int flagTheme = 0;
    // The car's growth score: moves from the hit car to the hitter, 0 again on respawn.
    int phantomKills = 0;
};

}  // namespace td
