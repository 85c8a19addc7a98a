#pragma once
// AICarDriver: the driver of every bot. Each frame it scores left, straight and right from whisker rays,
// the way back into the safe circle, the player's position and a short look-ahead of nearby cars and
// balls, adds noise, and eases its steering towards the winner.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "vehicles/car_driver.h"

namespace td {

// A bot personality, one per band of player levels.
struct AISettings {
    int minLevel = 0;
    float foresight = 0.5f;
    float randomness = 0.1f;
    float pussyness = 1.f;
    float playerSeeker = 1.f;
    float zoneAvoider = 1.f;
};

class AICarDriver : public CarDriver {
  public:
    AICarDriver(CarBase* car, const AISettings& settings);

    std::string info;
    float lastInput = 0.f;
    AISettings settings;
    float pussynessOffset = 0.f;
    float foresightOffset = 0.f;
    float foresightFrequency = 0.f;
    float pussynessFrequency = 0.f;
    float overrideLogicTime = 0.f;
    CarInput overrideLogicInput;
    // Keep `info` up to date (debug only; formatting costs time every frame).
    static inline bool writeInfo = false;

    CarInput GetCurrentInput() override;
    void ResetControl() override { lastInput = 0.f; }
    void OnDeath() override {}

    float Pussyness() const;
    float Foresight() const;
    static Vector3 Flatten(const Vector3& v) { return {v.x, 0.f, v.z}; }

    // The last entry whose minLevel is at most `level`; the first entry when none fits; defaults when
    // the list is empty.
    static AISettings ForLevel(const std::vector<AISettings>& list, int level);
};

}  // namespace td
