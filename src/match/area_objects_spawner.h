#pragma once
// Scatters decoration and props inside an arena when it is placed.
#include "match/objects_spawner.h"

namespace td {

class AreaObjectsSpawner : public ObjectsSpawner {
  public:
    enum class RangeType { Circle = 0, Square = 1 };

    RangeType rangeType = RangeType::Circle;
    float size = 2.f;
    float minDistance = 0.2f;
    int _maxAttempts = 100;

    // Every placement happens at once; returns the attempts made.
    int Scatter();

  protected:
    void Spawn() override { Scatter(); }
};

}  // namespace td
