#include "vehicles/cars_manager.h"

#include "match/maps_manager.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void CarsManager::Awake() {
    RegisterInstance();
}

CarBase* CarsManager::SpawnCar(bool isPlayer) {
    LoadedMapObject* arena = MapsManager::Instance ? MapsManager::Instance->loadedMap.get() : nullptr;
    Vector3 position = vec3::zero;
    Quaternion rotation = IdentityRotation();
    float ground = 0.f;
    if (arena) {
        GameObject* point = arena->NextFreeSpawnpoint();
        if (isPlayer && arena->playerSpawnPoint) point = arena->playerSpawnPoint.get();
        if (point) {
            position = point->transform()->position();
            rotation = point->transform()->rotation();
        }
        ground = arena->groundHeight;
    } else {
        Log::Warning("No arena loaded: the car is placed at the origin");
    }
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
    if (isPlayer) game_link::FollowCar(car);
    return car;
}

}  // namespace td
