#pragma once
// Lines up decoration and props from the spawner's position when an arena is placed.
#include "match/objects_spawner.h"

namespace td {

// A set bit keeps that axis at the given angle; a clear bit draws it at random.
enum class RotationType {
    None = 0,
    StaticX = 1,
    StaticY = 2,
    StaticXY = 3,
    StaticZ = 4,
    StaticXZ = 5,
    StaticYZ = 6,
    StaticXYZ = 7
};

class LineObjectsSpawner : public ObjectsSpawner {
  public:
    Vector3 distance{0.f};
    Vector3 eulerAngles{0.f};
    RotationType rotationType = RotationType::StaticXYZ;

    void Place();

  protected:
    void Spawn() override { Place(); }
};

}  // namespace td
