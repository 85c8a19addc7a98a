#include "foundation/animate_float.h"

#include <cmath>

#include "platform/engine.h"

namespace td {

AnimateFloat::AnimateFloat(float value, float animationTime, bool useGameClock)
    : current(value), target(value), animLength(animationTime), gameTime(useGameClock) {
    lastGetTime = Now();
}

float AnimateFloat::Now() const {
    return gameTime ? Time::time() : Time::realtimeSinceStartup();
}

float AnimateFloat::RemainingTime() const {
    // A speed of 0 (no change yet, or after SetInstant) is never divided by: nothing is moving.
    if (animSpeed == 0.f || !std::isfinite(animSpeed)) return 0.f;
    return (target - current) / animSpeed;
}

void AnimateFloat::Normalize() {
    float now = Now();
    float elapsed = now - lastGetTime;
    float remaining = RemainingTime();
    if (remaining > elapsed) {
        current += elapsed * animSpeed;
    } else {
        current = target;
        animating = false;
    }
    lastGetTime = now;
}

float AnimateFloat::Current() {
    Normalize();
    return current;
}

float AnimateFloat::Target() {
    Normalize();
    return target;
}

void AnimateFloat::Set(float newValue, bool overrideSame, bool resetAnimTime) {
    Normalize();
    if (std::fabs(target - newValue) <= 0.01f && !overrideSame) return;
    float duration = resetAnimTime ? animLength : animLength - (animating ? RemainingTime() : 0.f);
    if (!(duration > 0.f)) {
        // No time to move in (a zero length or nothing left of it): arrive at once rather than
        // dividing by zero.
        SetInstant(newValue);
        return;
    }
    animSpeed = (newValue - current) / duration;
    animating = true;
    target = newValue;
}

void AnimateFloat::SetInstant(float newValue) {
    Normalize();
    animSpeed = 0.f;
    animating = false;
    current = target = newValue;
}

}  // namespace td
