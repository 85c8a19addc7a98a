#pragma once
// CarController: tracks the player's finger (the mouse is the primary touch) and places the floating
// joystick; the player's driver reads it.
#include <optional>

#include "platform/engine.h"
#include "vehicles/control_mode.h"

namespace td {

class CarController : public Component {
  public:
    ControlMode controlMode = ControlMode::Tap;
    bool clicked = false;
    Vector2 clickedPos{0.f};
    float protectionDistance = 0.1f;
    Vector2 currentPos{0.f};
    float maxDistance = 0.3f;
    float angularRotationSpeedForMode1 = 10.f;
    float angleMultiplier = 0.36f;
    bool noInput = true;
    Ref<Camera> _mainCameraF;

    // Joystick placement for the drawing side: base in canvas units, knob offset in pixels.
    bool joystickVisible = false;
    Vector2 joystickBase{0.f};
    Vector2 joystickKnob{0.f};
    Vector2 canvasSize{1280.f, 720.f};

    void ResetControls() { noInput = true; }
    // The wanted heading on the ground; zero when there is no joystick direction or when a camera ray
    // never meets the ground.
    Vector3 GetRaycastVector() const;
    // Where a ray meets the ground plane y = 0; nothing when it runs parallel to it or away from it.
    static std::optional<Vector3> GroundPoint(const Ray& ray);

    void Awake() override;
    void Update() override;

    // The pointer: the first touch, else the left mouse button.
    static bool PointerHeld();
    static bool PointerReleased();
    static Vector2 PointerPosition();
};

}  // namespace td
