#pragma once
// MapsManager: the arena catalogue. Places one arena at a time and keeps the loaded one.
#include <string>
#include <vector>

#include "match/loaded_map_object.h"
#include "match/map.h"
#include "platform/engine.h"
#include "vehicles/game_link.h"

namespace td {

class MapsManager : public SingletonComponent<MapsManager>, public CarArena {
  public:
    std::string lastLoadedMap = "map01";
    Ref<LoadedMapObject> loadedMap;
    std::vector<Map> maps;

    // Replaces the placed arena by the one with this code (an unknown code falls back to the first
    // entry) and respawns the player's car at the next spawn point.
    void LoadMap(const std::string& mapCode);
    void ReloadMap() { LoadMap(lastLoadedMap); }
    // The entry with this code, or null.
    const Map* FindMap(const std::string& mapCode) const;

    // The placed arena, as the cars see it.
    bool IsPlaced() const override { return loadedMap.get() != nullptr; }
    bool SpawnPoint(bool forPlayer, Vector3& position, Quaternion& rotation) override;
    float GroundHeight() const override;
    void TrackBall(Collider* collider, bool inPlay) override;
    Component* RoutineHost() override { return this; }

    void Awake() override;
    // Numbers the entries by position; done on Awake, again when the catalogue is filled later.
    void IndexMaps();

  private:
    Ref<GameObject> placed_;
};

}  // namespace td
