#pragma once
// The match-side records the vehicles read and write: participants, catalogue entries and powerups.
// With the match code linked in they are its own types; built alone (vehicle tests, benches) the
// vehicles use the small stand-ins below, which carry the same names and fields.
#include <limits>
#include <string>
#include <vector>

#include "platform/engine.h"

#if __has_include("match/match_player.h") && __has_include("match/game_manager.h") && \
    __has_include("economy/shop_manager.h") && __has_include("match/powerup_manager.h")
#define TD_VEHICLES_WITH_MATCH 1
#include "economy/shop_manager.h"
#include "match/game_manager.h"
#include "match/match_player.h"
#include "match/powerup_manager.h"
#else
#define TD_VEHICLES_WITH_MATCH 0

namespace td {

class CarBase;

enum class PowerupType { SHIELD = 0, MACHINEGUN = 1, CHAINSAW = 2 };

struct Powerup {
    PowerupType powerup = PowerupType::SHIELD;
    bool isBasic = false;
    int time = 10;
    bool infinite = false;
    std::string effectName;
    std::string sfxName;
    std::string additionalTemplate;
    std::string image;
};

struct ActivePowerup {
    Powerup basePowerup;
    std::vector<Ref<GameObject>> toDestroy;
    Ref<GameObject> spawnedEffect;
    float activeTime = 0.f;

    explicit ActivePowerup(const Powerup& p)
        : basePowerup(p), activeTime(p.infinite ? std::numeric_limits<float>::max() : static_cast<float>(p.time)) {}
    PowerupType type() const { return basePowerup.powerup; }
    void Deactivate() {
        if (GameObject* e = spawnedEffect.get()) Destroy(e);
        for (auto& o : toDestroy)
            if (GameObject* g = o.get()) Destroy(g);
    }
};

struct MatchPlayer {
    bool isPlayer = false;
    bool isBot = false;
    std::string avatar;
    Ref<CarBase> car;
    std::string name;
    int kills = 0;
    int carTheme = 0;
    int bowlerTheme = 0;
    int flagTheme = 0;
    int phantomKills = 0;
};

struct ShopCarModel {
    std::string carName;
    std::string carModel;  // model name for the renderer
    Color color;
    Vector3 effectDelta{0.f};
    Vector3 effectScale{1.f};
};

struct ShopBowlerModel {
    std::string bowlerName;
    std::string bowlerModel;  // ball template name
};

struct ShopFlagModel {
    std::string flagName;
    std::string flagModel;  // picture name
};

}  // namespace td
#endif
