#pragma once
// The little flag on a car's pole: it faces the car's heading, leans against the car's acceleration
// with a lagging inertia, and sways in two sine waves that grow with speed.
#include "platform/engine.h"

namespace td {

class CarFlag : public Component {
  public:
    Ref<GameObject> pole;         // not read by the rule
    Ref<GameObject> flag;         // not read by the rule
    float wobbleScale = 30.f;     // degrees of lean per unit of lean vector
    float rotationSpeed = 300.f;  // degrees per second at which the pole follows its goal
    float inertiaScale = 3.f;     // how fast the inertia catches up with the velocity
    Vector3 flagPos{0.f};
    Vector3 pos{0.f};
    Vector3 inertia{0.f};
    Vector3 speed{0.f};
    Vector3 flagForward{0.f, 0.f, 1.f};
    Quaternion curRot = IdentityRotation();
    // The cloth animation's "Speed": how fast it flutters (the cloth drawing reads it).
    float animationSpeed = 0.3f;

    void Awake() override;
    void FixedUpdate() override;
};

}  // namespace td
