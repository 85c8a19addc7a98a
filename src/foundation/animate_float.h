#pragma once
// A number that moves linearly to a target in a fixed time, on the real-time clock (or the game clock).
// Panels, the music volume and the follow camera use it.
#include <memory>

namespace td {

class AnimateFloat {
  public:
    float current = 0.f;
    float target = 0.f;
    float animLength = 0.3f;  // seconds a full change takes
    float animSpeed = 0.f;    // units per second of the running change; 0 before the first change
    float lastGetTime = 0.f;
    bool gameTime = false;
    bool animating = false;

    AnimateFloat(float value, float animationTime, bool useGameClock = false);

    // Moves to newValue. A request within 0.01 of the current target is ignored unless overrideSame.
    // resetAnimTime: the change takes the full animLength; otherwise what is left of it.
    void Set(float newValue, bool overrideSame = false, bool resetAnimTime = true);
    void Set(double newValue, bool overrideSame = false, bool resetAnimTime = true) {
        Set(static_cast<float>(newValue), overrideSame, resetAnimTime);
    }
    void SetInstant(float newValue);
    float Current();
    float Target();
    operator float() { return Current(); }  // NOLINT(google-explicit-constructor): used as a value
    // The value of a tween that may not exist yet: 0 without one.
    static float ValueOf(const std::unique_ptr<AnimateFloat>& a) { return a ? a->Current() : 0.f; }

  private:
    float Now() const;
    // Seconds left of the running change; 0 when nothing moves.
    float RemainingTime() const;
    void Normalize();
};

}  // namespace td
