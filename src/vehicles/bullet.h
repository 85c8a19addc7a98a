#pragma once
// Bullet: a machine-gun shot. It flies straight at constant speed, goes after maxDistance on the ground
// plane, and whatever it touches is hit as if by its owner's ball.
#include "platform/engine.h"

namespace td {

class CarBase;
class Collider;

// Not an IDestructible: a car whose body touches a breakable thing breaks it, and a shot leaves from
// inside its own car, so a breakable bullet would never get out.
class Bullet : public Component {
  public:
    Ref<CarBase> owner;
    bool destroyedOnTrigger = true;
    float speed = 8.f;
    float maxDistance = 6.f;  // squared after Awake
    Vector3 initPos{0.f};

    // Removes the bullet; `force` makes no difference.
    bool Destruct(bool force);
    bool CheckDestroyed() const { return gone_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    // The car's firing step (installed into CarBase::shootingStep).
    static void ShootingStep(CarBase& car);
    static void Install();

  private:
    bool gone_ = false;
};

}  // namespace td
