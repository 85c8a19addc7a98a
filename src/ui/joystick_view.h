#pragma once
// The floating joystick of the joystick control mode: a ring where the touch began and a knob where
// the finger is, drawn over the arena while the player's controller shows it.
#include "platform/engine.h"
#include "vehicles/car_controller.h"

namespace td {

class JoystickView : public Component {
  public:
    Ref<CarController> controller;
    Color baseTint{1.f, 1.f, 1.f, 0.35f};
    Color knobTint{1.f, 1.f, 1.f, 0.8f};
    // The knob's size as a share of the joystick's radius.
    float knobShare = 0.4f;

    void LateUpdate() override;
    // Draws the joystick for this frame; false when the controller hides it.
    bool Draw() const;
};

}  // namespace td
