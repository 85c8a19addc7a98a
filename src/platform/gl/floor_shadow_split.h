#pragma once
// A level floor (the arena's ground) covers most of the picture, and on a software rasteriser its
// shadow lookup is the dearest part of its pixels, yet shadows fall on a small part of it. This sorts
// the floor's triangles into those a caster's shadow can reach and those none can, so the second lot
// is drawn without the lookup. A triangle counts as reachable when any caster's box, cast along the
// light onto the floor's plane and widened by `margin`, comes near it: nothing that can be shadowed is
// ever drawn without the lookup.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/render.h"

namespace td::gl {

class FloorShadowSplit {
  public:
    // Sorts the triangles of `mesh` (flat, placed by `model` with its face turned straight up) into
    // `indices`: the reachable ones first, `reachable` of them. False when the floor is not level, the
    // light does not come from above, or all triangles fall on one side (nothing to split).
    bool Split(const Mesh& mesh, const glm::mat4& model, const std::vector<Bounds>& casters, Vector3 lightDir,
               float margin);
    const std::vector<uint32_t>& indices() const { return indices_; }
    size_t reachable() const { return reachable_; }

  private:
    std::vector<uint32_t> indices_, rest_;
    std::vector<glm::vec2> corners_;
    std::vector<uint8_t> cells_;
    size_t reachable_ = 0;
};

}  // namespace td::gl
