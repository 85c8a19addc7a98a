/*
 * Draws the shuffle's random indices from one generator shared by the whole process, and tests the
 * screen's shape.
 */
#include "foundation/e.h"

#include <chrono>
#include <random>

#include "platform/engine.h"

namespace td {

namespace {
std::mt19937& Generator() {
    // Created once, seeded from the clock.
    static std::mt19937 generator(
        static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return generator;
}
}  // namespace

// n must be at least 1: the upper bound n - 1 is included and may not fall below 0.
int E::Next(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

bool E::IsShitPhoneX() {
    float ratio = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
    return ratio > 2.1f && ratio < 2.2f;
}

}  // namespace td
