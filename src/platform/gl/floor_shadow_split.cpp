/*
 * Flattens a floor to x and z, lays a coarse grid over it, marks the cells under each caster's
 * projected box and sorts the triangles by whether they touch a marked cell. The two groups end up
 * back to back in one index list, so the renderer can draw them as two ranges of one buffer. The
 * lists and the grid are members that keep their memory between calls; each Split overwrites the
 * last result, and after false the indices may be partial and are not meant for drawing.
 */
#include "platform/gl/floor_shadow_split.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace td::gl {

namespace {

// Cells along the floor's longer side: fine enough that a car's shadow marks only the triangles around
// it, coarse enough that a crowd's casters mark them in a few microseconds.
constexpr int kCells = 48;

}  // namespace

bool FloorShadowSplit::Split(const Mesh& mesh, const glm::mat4& model, const std::vector<Bounds>& casters,
                             Vector3 lightDir, float margin) {
    indices_.clear();
    rest_.clear();
    reachable_ = 0;
    // Fewer than two triangles cannot be split, and lightDir.y is a divisor below: a nearly level
    // light would throw the boxes extremely far.
    if (mesh.positions.empty() || mesh.indices.size() < 6 || lightDir.y > -0.05f) return false;
    corners_.resize(mesh.positions.size());
    const float inf = std::numeric_limits<float>::max();
    glm::vec2 lo(inf), hi(-inf);
    float height = 0.f;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 w(model * glm::vec4(mesh.positions[i], 1.f));
        if (i == 0) height = w.y;
        // Heights are held against the first vertex, since everything below treats the floor as
        // one plane at `height`.
        if (std::fabs(w.y - height) > 1e-3f) return false;
        corners_[i] = {w.x, w.z};
        lo = glm::min(lo, corners_[i]);
        hi = glm::max(hi, corners_[i]);
    }
    // Square cells, never under 0.25 wide. A 96 x 48 floor gets cells of 2, so 49 x 25 of them:
    // the extra one each way holds points lying exactly on the far edge.
    const float cell = std::max({(hi.x - lo.x) / kCells, (hi.y - lo.y) / kCells, 0.25f});
    const int nx = static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1;
    const int nz = static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1;
    cells_.assign(static_cast<size_t>(nx) * nz, 0);
    // Positions beyond the floor fall into its edge cells, so a box that overhangs the floor marks
    // only valid ones.
    const auto column = [&](float x) {
        return std::clamp(static_cast<int>(std::floor((x - lo.x) / cell)), 0, nx - 1);
    };
    const auto row = [&](float z) {
        return std::clamp(static_cast<int>(std::floor((z - lo.y) / cell)), 0, nz - 1);
    };
    bool any = false;
    for (const Bounds& b : casters) {
        const Vector3 bmin = b.min(), bmax = b.max();
        if (bmax.y < height) continue;  // under the floor: it shades nothing on it
        // The part of the box above the floor, its eight corners carried along the light onto the floor.
        glm::vec2 flo(inf), fhi(-inf);
        for (int i = 0; i < 8; ++i) {
            // Corners under the floor are lifted onto it, so no corner is carried backwards
            // against the light. A corner 2 above the floor in light (0.6, -0.8, 0) travels 2.5
            // and lands 1.5 further along x.
            const Vector3 p(i & 1 ? bmax.x : bmin.x, std::max(i & 2 ? bmax.y : bmin.y, height),
                            i & 4 ? bmax.z : bmin.z);
            const Vector3 onFloor = p + lightDir * ((height - p.y) / lightDir.y);
            flo = glm::min(flo, glm::vec2(onFloor.x, onFloor.z));
            fhi = glm::max(fhi, glm::vec2(onFloor.x, onFloor.z));
        }
        flo -= margin;
        fhi += margin;
        // Must come before the marking, where clamping would turn a box wholly off the floor into
        // marked edge cells.
        if (fhi.x < lo.x || flo.x > hi.x || fhi.y < lo.y || flo.y > hi.y) continue;
        any = true;
        for (int z = row(flo.y); z <= row(fhi.y); ++z)
            std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(z) * nx + column(flo.x),
                        column(fhi.x) - column(flo.x) + 1, uint8_t{1});
    }
    if (!any) return false;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const glm::vec2 &a = corners_[mesh.indices[t]], &b = corners_[mesh.indices[t + 1]],
                        &c = corners_[mesh.indices[t + 2]];
        // The triangle's bounding box stands in for its shape. That can only put too many
        // triangles among the reachable ones, never too few.
        const glm::vec2 tlo = glm::min(a, glm::min(b, c)), thi = glm::max(a, glm::max(b, c));
        bool reached = false;
        for (int z = row(tlo.y); z <= row(thi.y) && !reached; ++z)
            for (int x = column(tlo.x); x <= column(thi.x) && !reached; ++x)
                reached = cells_[static_cast<size_t>(z) * nx + x] != 0;
        std::vector<uint32_t>& to = reached ? indices_ : rest_;
        to.insert(to.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(t),
                  mesh.indices.begin() + static_cast<std::ptrdiff_t>(t) + 3);
    }
    // Counted before the rest is appended, so the second range starts at index reachable() * 3.
    reachable_ = indices_.size() / 3;
    if (indices_.empty() || rest_.empty()) return false;
    indices_.insert(indices_.end(), rest_.begin(), rest_.end());
    return true;
}

}  // namespace td::gl
