/*
 * Takes a place from the arena, instantiates the car template there and records whether the player
 * drives it; the player's car is also passed to FollowCar.
 */
#include "vehicles/cars_manager.h"

#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void CarsManager::Awake() {
    RegisterInstance();
}

CarBase* CarsManager::SpawnCar(bool isPlayer) {
    Vector3 position = vec3::zero;
    Quaternion rotation = IdentityRotation();
    float ground = 0.f;
    if (CarArena* arena = CarArena::Placed()) {
        arena->SpawnPoint(isPlayer, position, rotation);
        ground = arena->GroundHeight();
    } else {
        Log::Warning("No arena loaded: the car is placed at the origin");
    }
    // The spawn point supplies x and z, the arena the height: a point at (2, 5, 3) over ground at
    // 0.5 puts the car at (2, 0.5, 3).
    GameObject* go =
        Templates::Instantiate(carTemplate, Vector3(position.x, 0.f, position.z) + vec3::up * ground,
                               rotation, nullptr, gameObject()->scene());
    if (!go) return nullptr;
    auto* car = go->GetComponent<CarBase>();
    if (!car) {
        Log::Error(Str("The template \"", carTemplate, "\" has no car"));
        return nullptr;
    }
    car->isPlayer = isPlayer;
    if (isPlayer) GameLink::Current().FollowCar(car);
    return car;
}

}  // namespace td
