#pragma once
// The three powerups, a catalogue entry (Powerup) and a running powerup on a car (ActivePowerup): the
// car runs its powerups, the match keeps the catalogue and the stock.
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/json_reader.h"

namespace td {

// The number is also the suffix of the stock key ("PowerupCount_0").
enum class PowerupType { SHIELD = 0, MACHINEGUN = 1, CHAINSAW = 2 };

// The names in files and logs: "SHIELD", "MACHINEGUN", "CHAINSAW".
TD_JSON_ENUM(PowerupType, {"SHIELD", PowerupType::SHIELD}, {"MACHINEGUN", PowerupType::MACHINEGUN},
             {"CHAINSAW", PowerupType::CHAINSAW})
const char* PowerupTypeName(PowerupType type);
// The one name the player sees for a powerup, on every screen: "SHIELD", "MACHINE GUN", "CHAINSAW".
const char* PowerupDisplayName(PowerupType type);

// A catalogue entry.
struct Powerup {
    PowerupType powerup = PowerupType::SHIELD;
    bool isBasic = false;
    int time = 10;
    bool infinite = false;
    std::string effectName;
    std::string sfxName;
    // Template name: the blade for CHAINSAW, the bullet for MACHINEGUN.
    std::string additionalTemplate;
    std::string image;
};

// One running powerup on one car; the car owns a list of them.
struct ActivePowerup {
    td::Powerup basePowerup;
    std::vector<Ref<GameObject>> toDestroy;
    Ref<GameObject> spawnedEffect;
    float activeTime = 0.f;

    explicit ActivePowerup(const td::Powerup& p)
        : basePowerup(p),
          activeTime(p.infinite ? std::numeric_limits<float>::max() : static_cast<float>(p.time)) {}
    PowerupType Powerup() const { return basePowerup.powerup; }
    void Deactivate() {
        if (GameObject* e = spawnedEffect.get()) td::Destroy(e);
        for (auto& o : toDestroy)
            if (GameObject* g = o.get()) td::Destroy(g);
    }
};

}  // namespace td
