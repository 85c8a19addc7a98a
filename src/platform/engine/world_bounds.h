#pragma once
// A component that occupies space in the world (a mesh renderer, for one) answers its world-space box
// through this interface, so scene-wide helpers can measure objects without knowing the renderer.
#include "platform/engine/math.h"

namespace td {

class WorldBoundsSource {
  public:
    virtual ~WorldBoundsSource() = default;
    virtual Bounds worldBounds() const = 0;
};

}  // namespace td
