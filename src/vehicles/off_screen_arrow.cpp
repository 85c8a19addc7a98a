#include "vehicles/off_screen_arrow.h"

#include <cmath>

#include "platform/render.h"

namespace td {

bool OffScreenArrow::IsSeen(const Vector3& viewportPoint, float vScale) {
    const Vector3 v = viewportPoint / vScale;
    return v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
}

std::optional<OffScreenArrow> OffScreenArrow::For(const Vector3& viewportPoint, int width, int height) {
    const ScreenMarker m = ScreenMarker::ForViewport(viewportPoint, width, height);
    if (m.seen) return std::nullopt;
    return OffScreenArrow{m.anchor, m.halfSize, m.degrees};
}

}  // namespace td
