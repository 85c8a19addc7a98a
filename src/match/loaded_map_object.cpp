#include "match/loaded_map_object.h"

#include <algorithm>
#include <random>

#include "match/maps_manager.h"
#include "match/played_map_object.h"
#include "platform/physics.h"

namespace td {

namespace {
// The shuffle draws from its own generator, apart from the shared one, so shuffling spawn points does
// not change what the match draws next.
std::mt19937& ShuffleSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}
}  // namespace

GameObject* LoadedMapObject::NextSpawnpoint() {
    // Points destroyed with an old arena are skipped.
    spawnPoints.erase(
        std::remove_if(spawnPoints.begin(), spawnPoints.end(), [](const Ref<GameObject>& p) { return !p; }),
        spawnPoints.end());
    if (spawnPoints.empty()) {
        Log::Error("The arena has no spawn points");
        return nullptr;
    }
    Ref<GameObject> first = spawnPoints.front();
    spawnPoints.erase(spawnPoints.begin());
    spawnPoints.push_back(first);
    return first.get();
}

GameObject* LoadedMapObject::NextFreeSpawnpoint() {
    MapsManager* manager = MapsManager::Instance;
    LoadedMapObject* loaded = manager && manager->loadedMap ? manager->loadedMap.get() : this;
    return loaded->NextSpawnpoint();
}

void LoadedMapObject::ChangePlayerRespawn() {
    for (size_t n = spawnPoints.size(); n > 1;) {
        const size_t k = std::uniform_int_distribution<size_t>(0, n - 1)(ShuffleSource());
        --n;
        std::swap(spawnPoints[k], spawnPoints[n]);
    }
}

void LoadedMapObject::Start() {
    if (applyZoneSizes) applyZoneSizes(startZoneSize, endZoneSize);
    if (GameObject* a = avoidance.get())
        for (Collider* c : a->GetComponentsInChildren<Collider>(true))
            avoidanceColliders.emplace_back(c);
    PlayedMapObject* played = gameObject()->GetComponent<PlayedMapObject>();
    if (!played) played = gameObject()->AddComponent<PlayedMapObject>();
    playedMap = played;
}

}  // namespace td
