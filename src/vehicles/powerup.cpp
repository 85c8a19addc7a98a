#include "vehicles/powerup.h"

namespace td {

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
