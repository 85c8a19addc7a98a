/*
 * Gives powerup types their names; only MACHINEGUN reads differently on screen.
 */
#include "vehicles/powerup.h"

namespace td {

const char* PowerupDisplayName(PowerupType type) {
    return type == PowerupType::MACHINEGUN ? "MACHINE GUN" : PowerupTypeName(type);
}

const char* PowerupTypeName(PowerupType type) {
    return json_reader::EnumName(type);
}

}  // namespace td
