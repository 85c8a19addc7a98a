#pragma once
// The three powerups; the number is also the suffix of the stock key ("PowerupCount_0").
namespace td {

enum class PowerupType { SHIELD = 0, MACHINEGUN = 1, CHAINSAW = 2 };

// "SHIELD", "MACHINEGUN", "CHAINSAW".
const char* PowerupTypeName(PowerupType type);

}  // namespace td
