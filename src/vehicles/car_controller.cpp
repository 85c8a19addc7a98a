/*
 * Turns the pointer into joystick state once per frame and, on request, into a heading on the
 * ground. Update records where the press began and where the pointer is now. GetRaycastVector
 * projects both points through the camera onto the plane y = 0 and takes the direction between
 * them, so the heading reflects the state left by the last Update.
 */
#include "vehicles/car_controller.h"

#include <cmath>

#include "platform/input.h"

namespace td {

bool CarController::PointerHeld() {
    return Input::touchCount() > 0 || Input::GetMouseButton(0);
}

bool CarController::PointerReleased() {
    for (int i = 0; i < Input::touchCount(); ++i) {
        const TouchPhase p = Input::GetTouch(i).phase;
        if (i == 0 && (p == TouchPhase::Ended || p == TouchPhase::Canceled)) return true;
    }
    return Input::GetMouseButtonUp(0);
}

Vector2 CarController::PointerPosition() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    const Vector3 m = Input::mousePosition();
    return Vector2(m.x, m.y);
}

void CarController::Awake() {
    _mainCameraF = Camera::main();
    clickedPos =
        Vector2(static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f);
}

void CarController::Update() {
    if (controlMode != ControlMode::Joystick) {
        joystickVisible = false;
        return;
    }
    if (PointerHeld()) {
        noInput = false;
        joystickVisible = true;
        const Vector2 pointer = PointerPosition();
        // The base is fixed on the first held frame; later frames measure the drag from that point
        // until a release clears the flag.
        if (!clicked) {
            clicked = true;
            clickedPos = pointer;
        }
        currentPos = pointer;
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        Vector2 k = currentPos - clickedPos;
        // The limit scales with the geometric mean of the screen sides: 1280 by 720 gives 960,
        // times 0.3 is 288 pixels. It shortens the drawn knob offset but not currentPos, which the
        // heading uses.
        const float limit = maxDistance * std::sqrt(w * h);
        const float len = glm::length(k);
        if (len > limit && len > 0.f) k *= limit / len;
        joystickBase = Vector2(canvasSize.x * clickedPos.x / w, canvasSize.y * clickedPos.y / h);
        joystickKnob = k;
    } else {
        clicked = false;
        joystickVisible = false;
        noInput = true;
    }
}

std::optional<Vector3> CarController::GroundPoint(const Ray& ray) {
    // A ray running along the ground or away from it never meets it: no point rather than infinities.
    if (!(std::fabs(ray.direction.y) > 1e-6f)) return std::nullopt;
    // Solves origin.y + t * direction.y = 0: height 10 with a direction y of -0.5 gives t = 20. A
    // negative t means the plane lies behind the ray.
    const float t = -ray.origin.y / ray.direction.y;
    if (!(t >= 0.f) || !std::isfinite(t)) return std::nullopt;
    return ray.origin - ray.direction * (ray.origin.y / ray.direction.y);
}

Vector3 CarController::GetRaycastVector() const {
    if (noInput) return vec3::zero;
    Camera* cam = _mainCameraF ? _mainCameraF.get() : Camera::main();
    if (!cam) return vec3::zero;
    const auto a = GroundPoint(cam->ScreenPointToRay(Vector3(clickedPos, 0.f)));
    const auto b = GroundPoint(cam->ScreenPointToRay(Vector3(currentPos, 0.f)));
    if (!a || !b) return vec3::zero;
    return Normalized(*b - *a);
}

}  // namespace td
