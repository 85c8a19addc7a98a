#pragma once
// The powerup catalogue (Powerup entries, vehicles/powerup.h) and the player's stock in the key-value
// store.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "vehicles/powerup.h"

namespace td {

class PowerupManager : public SingletonComponent<PowerupManager> {
  public:
    std::vector<Powerup> powerups;

    // The basic entries, in catalogue order.
    std::vector<const Powerup*> BasicPowerups() const;
    // The first basic entry of that type, or null.
    const Powerup* GetPowerup(PowerupType id) const;
    // A random basic entry (one shared draw), or null when there is none.
    const Powerup* RandomBasicPowerup() const;

    // Stock under "PowerupCount_" + type number.
    static int GetCount(PowerupType type);
    static void SetCount(PowerupType type, int count);
    static std::string CountKey(PowerupType type);

    void Awake() override;
};

}  // namespace td
