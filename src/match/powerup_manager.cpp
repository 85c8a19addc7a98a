/*
 * Finds catalogue entries by scanning the list in order, and keeps the stock per type in the
 * key-value store, which needs no instance. Returned pointers lead into powerups, so adding or
 * removing entries there can invalidate them.
 */
#include "match/powerup_manager.h"

#include "foundation/data.h"

namespace td {

void PowerupManager::Awake() {
    RegisterInstance();
}

std::vector<const Powerup*> PowerupManager::BasicPowerups() const {
    std::vector<const Powerup*> out;
    for (const Powerup& p : powerups)
        if (p.isBasic) out.push_back(&p);
    return out;
}

const Powerup* PowerupManager::GetPowerup(PowerupType id) const {
    for (const Powerup& p : powerups)
        if (p.isBasic && p.powerup == id) return &p;
    return nullptr;
}

const Powerup* PowerupManager::RandomBasicPowerup() const {
    std::vector<const Powerup*> basic = BasicPowerups();
    if (basic.empty()) return nullptr;
    return basic[static_cast<size_t>(Random::Range(0, static_cast<int>(basic.size())))];
}

std::string PowerupManager::CountKey(PowerupType type) {
    // The type's number is part of the saved key (3 gives PowerupCount_3), so renumbering the enum
    // would reassign players' stock.
    return "PowerupCount_" + std::to_string(static_cast<int>(type));
}

int PowerupManager::GetCount(PowerupType type) {
    return Data::GetInt(CountKey(type), 0);
}

void PowerupManager::SetCount(PowerupType type, int count) {
    Data::Set(CountKey(type), static_cast<int32_t>(count));
}

}  // namespace td
