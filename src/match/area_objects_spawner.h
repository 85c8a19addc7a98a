#pragma once
// Scatters decoration and props inside an arena when it is placed.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class AreaObjectsSpawner : public Component {
  public:
    enum class RangeType { Circle = 0, Square = 1 };

    std::vector<std::string> templates;
    std::vector<Ref<GameObject>> alreadySpawned;
    int toSpawn = 0;
    RangeType rangeType = RangeType::Circle;
    float size = 2.f;
    float minDistance = 0.2f;
    int _maxAttempts = 100;

    // Every placement happens at once; returns the attempts made.
    int Scatter();
    void Awake() override;

  private:
    Routine Run();
};

}  // namespace td
