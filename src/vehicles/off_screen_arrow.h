#pragma once
// Where the edge-of-screen arrow of an unseen car goes: anchor, half size and turn.
#include <optional>

#include "platform/engine.h"

namespace td {

struct OffScreenArrow {
    Vector2 anchor{0.f};  // pixels from the top-left corner
    float halfSize = 0.f;
    float angleDegrees = 0.f;

    // Nothing while the viewport point (divided by 1.05) lies on screen.
    static std::optional<OffScreenArrow> For(const Vector3& viewportPoint, int width, int height);
};

}  // namespace td
