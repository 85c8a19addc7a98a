#pragma once
// CarGroundDetector: a volume under the car that tells it whether its wheels touch the ground layer.
#include <vector>

#include "platform/engine.h"

namespace td {

class CarBase;
class Collider;

class CarGroundDetector : public Component {
  public:
    float disableDelta = 0.4f;
    int groundObjectsPresent = 0;
    Ref<CarBase> parent;
    std::vector<Ref<GameObject>> colliding;

    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void Update() override;
};

}  // namespace td
