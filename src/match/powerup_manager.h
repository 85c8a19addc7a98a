#pragma once
// The powerup catalogue (Powerup entries), a running powerup on a car (ActivePowerup) and the
// player's stock in the key-value store.
#include <limits>
#include <string>
#include <vector>

#include "match/powerup_type.h"
#include "platform/engine.h"

namespace td {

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
