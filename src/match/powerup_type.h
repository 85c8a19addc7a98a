#pragma once
// The three powerups; the number is also the suffix of the stock key ("PowerupCount_0").
namespace td {

enum class PowerupType { SHIELD = 0, MACHINEGUN = 1, CHAINSAW = 2 };

// "SHIELD", "MACHINEGUN", "CHAINSAW".
const char* PowerupTypeName(PowerupType type);
// The one name the player sees for a powerup, on every screen: "SHIELD", "MACHINE GUN", "CHAINSAW".
const char* PowerupDisplayName(PowerupType type);

}  // namespace td
