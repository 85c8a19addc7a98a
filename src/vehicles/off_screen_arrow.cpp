#include "vehicles/off_screen_arrow.h"

#include <cmath>

namespace td {

bool OffScreenArrow::IsSeen(const Vector3& viewportPoint, float vScale) {
    const Vector3 v = viewportPoint / vScale;
    return v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
}

std::optional<OffScreenArrow> OffScreenArrow::For(const Vector3& viewportPoint, int width, int height) {
    if (IsSeen(viewportPoint)) return std::nullopt;
    Vector2 v = (Vector2(viewportPoint.x, viewportPoint.y) - Vector2(0.5f)) * 2.f;
    const float m = std::max(std::fabs(v.x), std::fabs(v.y));
    if (!(m > 0.f)) return std::nullopt;
    v /= m;
    const float halfW = static_cast<float>(width / 2), halfH = static_cast<float>(height / 2);
    OffScreenArrow a;
    a.anchor = Vector2(halfW, halfH) + Vector2(v.x * halfW, -v.y * halfH) * 0.95f;
    a.halfSize = static_cast<float>(width + height) / 100.f;
    a.angleDegrees = std::atan2(-v.y * static_cast<float>(height), v.x * static_cast<float>(width)) * Rad2Deg;
    return a;
}

}  // namespace td
