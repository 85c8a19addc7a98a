#pragma once
// CarsManager: creates cars from the one car template at the arena's spawn points.
#include <string>

#include "platform/engine.h"

namespace td {

class CarBase;

class CarsManager : public SingletonComponent<CarsManager> {
  public:
    std::string carTemplate = "carTemplate";

    // The next spawn point of the rotation (which advances even for the player); the player's car
    // goes to the arena's player spawn point instead. Null when the template is missing.
    CarBase* SpawnCar(bool isPlayer);

    void Awake() override;
};

}  // namespace td
