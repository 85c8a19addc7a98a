/*
 * Moves the flag with the physics steps: velocity comes from the change in position, a lagging
 * copy of it sets the lean, and curRot carries the smoothed rotation between steps.
 */
#include "vehicles/car_flag.h"

#include <cmath>

namespace td {

void CarFlag::Awake() {
    transform()->SetPosition(transform()->position() - vec3::up * 0.1f);
    pos = transform()->position();
    curRot = transform()->root()->rotation();
}

void CarFlag::FixedUpdate() {
    float step = Time::fixedDeltaTime();
    float t = Time::time();
    Vector3 here = transform()->position();
    speed = (here - pos) / step;
    float v = Magnitude(speed);
    animationSpeed = v + 0.3f;
    pos = here;
    Transform* parent = transform()->parent();
    Vector3 f = parent ? parent->forward() : transform()->forward();
    flagForward = Vector3(f.x, 0.f, f.z);
    inertia = MoveTowards(inertia, speed, inertiaScale * step);
    // At a steady level speed of 1 the inertia equals the velocity, so w has length 0.9 against
    // the motion and the lean is 27 degrees.
    Vector3 w = (inertia * 0.7f - speed) * 3.f;
    if (Magnitude(w) > 1.f) w = Normalized(w);
    Quaternion lean =
        RotateTowards(IdentityRotation(), FromToRotation(vec3::up, w), Magnitude(w) * wobbleScale);
    Quaternion goal = lean * LookRotation(flagForward);
    curRot = RotateTowards(curRot, goal, rotationSpeed * step);
    // The sway stays out of curRot, so it does not build up from step to step.
    Quaternion sway = Euler((v + 1.f) * std::sin(3.f * t), 0.f, (v + 1.f) * std::sin(4.f * t));
    transform()->SetRotation(curRot * sway);
}

}  // namespace td
