#pragma once
// What the game is doing now. The match clock, the kill zone, powerup timers, the drop spawner and car
// thrust run only in Playing.
namespace td {

enum class GameState { Menu = 0, Playing = 1, Dead = 2, MatchEnd = 3, OtherMenu = 4, Idle = 5 };

const char* GameStateName(GameState state);

}  // namespace td
