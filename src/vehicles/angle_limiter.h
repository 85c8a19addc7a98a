#pragma once
// Keeps a flying car's pitch within limits and removes roll on the ground.
#include <limits>

#include "platform/engine.h"

namespace td {

class CarBase;

class AngleLimiter : public Component {
  public:
    Ref<CarBase> limitedObject;
    float limitX = 45.f;
    float limitY = std::numeric_limits<float>::max();
    float limitZ = std::numeric_limits<float>::max();
    Vector3 _currentAngle{0.f};
    float rotationFixSpeed = 90.f;

    // The limited local angles after one step (pure, for the rule's numbers).
    static Vector3 Limit(const Vector3& localEuler, bool onGround, float limitX, float speed, float step);
    void FixedUpdate() override;
};

}  // namespace td
