#include "match/maps_manager.h"

#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void MapsManager::Awake() {
    RegisterInstance();
    IndexMaps();
}

void MapsManager::IndexMaps() {
    for (size_t i = 0; i < maps.size(); ++i)
        maps[i].index = static_cast<int>(i);
}

const Map* MapsManager::FindMap(const std::string& mapCode) const {
    for (const Map& m : maps)
        if (m.mapCode == mapCode) return &m;
    return nullptr;
}

void MapsManager::LoadMap(const std::string& mapCode) {
    if (GameObject* old = placed_.get()) DestroyImmediate(old);
    placed_.reset();
    loadedMap.reset();
    lastLoadedMap = mapCode;

    const Map* entry = FindMap(mapCode);
    if (!entry && !maps.empty()) {
        // A stored code an update removed: place the first arena rather than none.
        Log::Warning(Str("Unknown arena \"", mapCode, "\", loading \"", maps.front().mapCode, "\""));
        entry = &maps.front();
    }
    if (entry) {
        if (GameObject* placed = Templates::Instantiate(entry->mapModel, vec3::zero, IdentityRotation(),
                                                        nullptr, gameObject()->scene())) {
            placed_ = placed;
            loadedMap = placed->GetComponentInChildren<LoadedMapObject>(true);
        }
    }

    if (CarBase* player = game_link::PlayerCar()) {
        player->Respawn(false);
        player->hasRespawned = false;
    }
}

}  // namespace td
