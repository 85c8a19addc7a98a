/*
 * Produces one steering value per call from the first source that applies: left key or lock, right
 * key, stick, then pointer. The pointer path either returns a value directly or picks a heading
 * for SteerTowards. lastDir carries the heading to hold between calls, so a car without input
 * keeps going straight.
 */
#include "vehicles/player_car_driver.h"

#include <cmath>

#include "platform/input.h"
#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"
#include "vehicles/game_link.h"
#include "vehicles/pc_controls.h"

namespace td {

Vector3 PlayerCarDriver::Forward() const {
    return car ? car->transform()->forward() : vec3::forward;
}

CarController* PlayerCarDriver::FindController() {
    if (!controller) {
        CarController* found = GameLink::PlayerController();
        if (!found && car && car->gameObject())
            found = car->gameObject()->scene()->FindObjectOfType<CarController>();
        controller = found;
    }
    CarController* c = controller.get();
    // The reset happens once per driver, on the first controller found; a replacement found later
    // is not reset.
    if (c && isNew) {
        c->ResetControls();
        isNew = false;
    }
    return c;
}

// Being 15 degrees off gives 0.5, and 30 or more gives 1. A positive cross product y means d lies
// to the right, so with forward +z a heading of +x steers positive.
CarInput PlayerCarDriver::SteerTowards(const Vector3& forward, const Vector3& d) {
    if (d == vec3::zero) return CarInput::none();
    const Vector3 f(forward.x, 0.f, forward.z);
    const float a = Angle(f, d);
    const float value = std::min(1.f, a / 30.f);
    return glm::cross(f, d).y > 0.f ? CarInput(value) : CarInput(-value);
}

// On a width of 1000, x = 900 gives s = 0.8 and a result of 0.6, while x = 250 gives -0.3.
// Subtracting the 0.2 dead zone avoids a jump at its rim but limits the result to 0.8 at the
// screen edges.
float PlayerCarDriver::SwipeValue(float x, int width) {
    if (width <= 0) return 0.f;
    const float s = (x - static_cast<float>(width / 2)) * 2.f / static_cast<float>(width);
    const float mag = std::max(0.f, std::fabs(s) - 0.2f);
    return s > 0.f ? mag : (s < 0.f ? -mag : 0.f);
}

float PlayerCarDriver::StickSteering() {
    const float x = Input::gamepadConnected() ? Input::leftStick().x : 0.f;
    // The value is not rescaled, so steering starts at just over 0.25.
    return std::fabs(x) > 0.25f ? x : 0.f;
}

bool PlayerCarDriver::AnySteeringInput() {
    if (Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::RightArrow)) return true;
    if (StickSteering() != 0.f || Input::GetMouseButtonDown(0)) return true;
    for (int i = 0; i < Input::touchCount(); ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began) return true;
    return false;
}

CarInput PlayerCarDriver::GetCurrentInput() {
    CarController* c = FindController();
    auto reset = [c] {
        if (c) c->ResetControls();
    };
    // The permanent-left toggle is a developer aid: only with the developer shortcuts on.
    if (PcControls::enabled && Input::GetKeyDown(KeyCode::X)) lockLeft = !lockLeft;
    // Left is tested first and wins when both arrows are held.
    if (Input::GetKey(KeyCode::LeftArrow) || lockLeft) {
        reset();
        // Storing the heading on every steered call makes the car hold its newest direction once
        // the key is let go.
        lastDir = Forward();
        return CarInput::left();
    }
    if (Input::GetKey(KeyCode::RightArrow)) {
        reset();
        lastDir = Forward();
        return CarInput::right();
    }
    // The stick steers like the arrow keys, by how far it is pushed.
    if (const float stick = StickSteering(); stick != 0.f) {
        reset();
        lastDir = Forward();
        return CarInput(stick);
    }
    Vector3 d = c ? c->GetRaycastVector() : vec3::zero;
    if (d != vec3::zero)
        lastDir = Forward();
    else
        d = lastDir;
    const ControlMode mode = c ? c->controlMode : ControlMode::Tap;
    if (mode != ControlMode::Joystick) {
        // This must precede the fallback to lastDir below, so that the frame of release already
        // holds the new heading.
        if (CarController::PointerReleased()) lastDir = Forward();
        if (CarController::PointerHeld()) {
            const float x = CarController::PointerPosition().x;
            const int w = Screen::width();
            if (mode == ControlMode::Tap) {
                // With margin 0.1 and width 1000, x below 400 steers left and above 600 right;
                // between them the heading d chosen above still applies.
                const float margin = c ? c->protectionDistance : 0.1f;
                if (x < (0.5f - margin) * static_cast<float>(w)) {
                    reset();
                    return CarInput(-0.8f);
                }
                if (x > (0.5f + margin) * static_cast<float>(w)) {
                    reset();
                    return CarInput(0.8f);
                }
            } else {
                return CarInput(SwipeValue(x, w));
            }
        } else {
            d = lastDir;
        }
    }
    return SteerTowards(Forward(), d);
}

void PlayerCarDriver::OnDeath() {
    // The match is told before onPlayerDeath runs, so the hook follows the state change.
    GameLink::Current().PlayerDied();
    if (CarController* c = controller.get()) c->ResetControls();
    if (onPlayerDeath) onPlayerDeath();
}

void PlayerCarDriver::ResetControl() {
    if (CarController* c = controller.get()) c->ResetControls();
    lastDir = Forward();
}

}  // namespace td
