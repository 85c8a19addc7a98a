/*
 * Swaps the placed arena and answers the cars' questions about it. LoadMap removes the old model,
 * places the new one and sets loadedMap, which the spawn point, ground height and ball tracking
 * calls read. Without an arena they return false, return 0 or do nothing.
 */
#include "match/maps_manager.h"

#include "match/played_map_object.h"
#include "vehicles/car_base.h"

namespace td {

void MapsManager::Awake() {
    if (RegisterInstance()) CarArena::current = this;
    IndexMaps();
}

bool MapsManager::SpawnPoint(bool forPlayer, Vector3& position, Quaternion& rotation) {
    LoadedMapObject* arena = loadedMap.get();
    if (!arena) return false;
    // The free point is taken even for the player, so the bots' order stays the same.
    GameObject* point = arena->NextFreeSpawnpoint();
    if (forPlayer && arena->playerSpawnPoint) point = arena->playerSpawnPoint.get();
    // On failure position and rotation are left untouched, so callers must check the result.
    if (!point) return false;
    position = point->transform()->position();
    rotation = point->transform()->rotation();
    return true;
}

float MapsManager::GroundHeight() const {
    const LoadedMapObject* arena = loadedMap.get();
    return arena ? arena->groundHeight : 0.f;
}

void MapsManager::TrackBall(Collider* collider, bool inPlay) {
    LoadedMapObject* arena = loadedMap.get();
    PlayedMapObject* played = arena ? arena->playedMap.get() : nullptr;
    if (!played) return;
    if (inPlay)
        played->Add(collider);
    else
        played->Remove(collider);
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
    // Destroyed at once, so the old arena is gone before the new one is placed at the same origin.
    if (GameObject* old = placed_.get()) DestroyImmediate(old);
    placed_.reset();
    loadedMap.reset();
    // Keeps the requested code even when the fallback below is placed, so ReloadMap looks for the
    // requested arena again.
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
            // A model without a LoadedMapObject leaves this empty, and IsPlaced stays false
            // although the model stands in the scene.
            loadedMap = placed->GetComponentInChildren<LoadedMapObject>(true);
        }
    }

    // Runs after loadedMap is set, so that SpawnPoint answers from the new arena. The flag is
    // cleared after Respawn, so it ends up false whatever that call does to it.
    if (CarBase* player = GameLink::Current().PlayerCar()) {
        player->Respawn(false);
        player->hasRespawned = false;
    }
}

}  // namespace td
