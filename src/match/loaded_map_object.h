#pragma once
// LoadedMapObject: what a placed arena tells the game: spawn points, obstacles bots avoid, ground
// height and kill-zone sizes.
#include <vector>

#include "platform/engine.h"

namespace td {

class Collider;
class PlayedMapObject;

class LoadedMapObject : public Component {
  public:
    Ref<GameObject> playerSpawnPoint;
    std::vector<Ref<GameObject>> spawnPoints;
    Ref<GameObject> avoidance;
    std::vector<Ref<Collider>> avoidanceColliders;
    float groundHeight = 1.f;
    float startZoneSize = 17.f;
    float endZoneSize = 3.f;
    Ref<PlayedMapObject> playedMap;

    // First spawn point of the list, moved to its end.
    GameObject* NextSpawnpoint();
    // NextSpawnpoint of the arena currently loaded, whichever arena this is called on.
    GameObject* NextFreeSpawnpoint();
    // Shuffles the spawn points in place.
    void ChangePlayerRespawn();

    void Start() override;

    // The kill zone takes its sizes from the arena when it starts; the zone code installs this.
    static inline void (*applyZoneSizes)(float startSize, float endSize) = nullptr;
};

}  // namespace td
