#pragma once
// The one thing a driver hands its car every frame: a steering value in [-1, 1], negative to the left.
#include <cmath>

namespace td {

struct CarInput {
    float turningSpeed = 0.f;

    CarInput() = default;
    // Any command is clamped to one unit; a NaN steers straight.
    explicit CarInput(float t) {
        if (std::isnan(t)) t = 0.f;
        turningSpeed = std::fabs(t) <= 1.f ? t : t / std::fabs(t);
    }

    static CarInput none() { return CarInput(0.f); }
    static CarInput left() { return CarInput(-1.f); }
    static CarInput right() { return CarInput(1.f); }
};

}  // namespace td
