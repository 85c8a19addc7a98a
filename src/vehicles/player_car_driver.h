#pragma once
// PlayerCarDriver: turns the player's touches and keys into a steering value. The arrow keys always
// steer, whatever the control mode.
#include "platform/engine.h"
#include "vehicles/car_driver.h"

namespace td {

class CarController;

class PlayerCarDriver : public CarDriver {
  public:
    using CarDriver::CarDriver;

    Ref<CarController> controller;
    bool isNew = true;
    bool lockLeft = false;
    Vector3 lastDir{0.f};

    CarInput GetCurrentInput() override;
    void OnDeath() override;
    void ResetControl() override;

    // Steering towards a wanted heading d from the car's forward axis: full lock at 30 degrees off.
    static CarInput SteerTowards(const Vector3& forward, const Vector3& d);
    // The swipe value for a pointer at x pixels on a screen `width` wide.
    static float SwipeValue(float x, int width);
    // The gamepad stick's steering, 0 inside its dead zone.
    static float StickSteering();
    // Whether the player gave any steering this frame: an arrow key, the stick, a pointer press.
    static bool AnySteeringInput();

    // What the death hands to the match flow (state to Dead, the lost sound, the revive screen);
    // installed by the lifecycle code.
    static inline void (*onPlayerDeath)() = nullptr;

  private:
    CarController* FindController();
    Vector3 Forward() const;
};

}  // namespace td
