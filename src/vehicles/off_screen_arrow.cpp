/*
 * Converts the shared ScreenMarker result into an arrow, returning nothing when the marker counts
 * the point as seen.
 */
#include "vehicles/off_screen_arrow.h"

#include "platform/render.h"

namespace td {

std::optional<OffScreenArrow> OffScreenArrow::For(const Vector3& viewportPoint, int width, int height) {
    const ScreenMarker m = ScreenMarker::ForViewport(viewportPoint, width, height);
    if (m.seen) return std::nullopt;
    return OffScreenArrow{m.anchor, m.halfSize, m.degrees};
}

}  // namespace td
