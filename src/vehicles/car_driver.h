#pragma once
// The abstract driver: turns something (touches, keys, a bot's judgement) into one CarInput a frame.
#include "vehicles/car_input.h"

namespace td {

class CarBase;

class CarDriver {
  public:
    explicit CarDriver(CarBase* c) : car(c) {}
    virtual ~CarDriver() = default;

    virtual CarInput GetCurrentInput() = 0;
    // The car was destroyed.
    virtual void OnDeath() {}
    // The car respawned.
    virtual void ResetControl() {}
    // Debug drawing in the editor; nothing in play.
    virtual void Gizmos() {}

    CarBase* car;
};

}  // namespace td
