// The wave plane: a grid with a square hole (and a round one under the island), rebuilt only when its
// settings change.
#include <gtest/gtest.h>

#include <cmath>

#include "match/waves.h"

namespace td {
namespace {

// A grid of 10 by 10 points has 9 by 9 cells with six indices each. Cells in the hole keep their
// slot, filled with zeros, so the index count does not depend on the hole.
TEST(Waves, GridHasTheHoleInTheMiddleAndDegenerateSlots) {
    MeshPtr m = Waves::BuildMesh(10, 10, 10, 10);
    ASSERT_EQ(m->positions.size(), 100u);
    ASSERT_EQ(m->indices.size(), 9u * 9u * 6u);
    // Point (j, i) at index j * resolutionZ + i.
    EXPECT_NEAR(m->positions[0].x, -5.f, 1e-5f);
    EXPECT_NEAR(m->positions[0].z, -5.f, 1e-5f);
    // Ten points span nine gaps, hence a step of 10 / 9. Neighbouring indices step along z, and a
    // jump of 10 steps along x.
    EXPECT_NEAR(m->positions[1].z, -5.f + 10.f / 9.f, 1e-5f);
    EXPECT_NEAR(m->positions[10].x, -5.f + 10.f / 9.f, 1e-5f);
    EXPECT_EQ(m->uv[10], Vector2(m->positions[10].x, m->positions[10].z));
    int written = 0, empty = 0;
    for (size_t slot = 0; slot < m->indices.size(); slot += 6) {
        bool degenerate = true;
        // Six zeros mark an empty slot. A real cell cannot look like that, since its corners are
        // different points.
        for (int k = 0; k < 6; ++k)
            degenerate = degenerate && m->indices[slot + k] == 0;
        (degenerate ? empty : written)++;
        if (degenerate) continue;
        // Triangles face up.
        for (int t = 0; t < 6; t += 3) {
            const Vector3& a = m->positions[m->indices[slot + t]];
            const Vector3& b = m->positions[m->indices[slot + t + 1]];
            const Vector3& c = m->positions[m->indices[slot + t + 2]];
            // The normal's y is positive when the winding makes the triangle face up; the opposite
            // order would turn it negative.
            EXPECT_GT(glm::cross(b - a, c - a).y, 0.f);
        }
    }
    // Upper corners with |x| and |z| at most 1.5: x, z in {-0.56, 0.56} -> 2 x 2 cells.
    EXPECT_EQ(empty, 4);
    EXPECT_EQ(written, 81 - 4);
    EXPECT_TRUE(m->IsValid());
}

TEST(Waves, ARoundHoleLeavesOutOnlyTheTrianglesWhollyInsideIt) {
    // Points every 1.0 from -5 to 5; a hole of radius 3.2.
    const int n = 11;
    MeshPtr m = Waves::BuildMesh(n, n, 10, 10, 3.2f);
    ASSERT_TRUE(m->IsValid());
    // The edge of the hole counts as inside, matching the limit that BuildMesh applies.
    auto inside = [&](uint32_t k) { return std::hypot(m->positions[k].x, m->positions[k].z) <= 3.2f; };
    int left = 0, kept = 0;
    for (int j = 1; j < n; ++j)
        for (int i = 1; i < n; ++i) {
            // The cell's upper corner; v - 1 is its neighbour along z and v - n the one along x.
            // Both loops start at 1 so that these exist.
            const auto v = static_cast<uint32_t>(j * n + i);
            const size_t slot = static_cast<size_t>((j - 1) * (n - 1) + (i - 1)) * 6;
            // The cell's two triangles share the diagonal from v - 1 to v - n. Each is judged
            // separately, so a cell at the rim can keep one and lose the other.
            const uint32_t grid[6] = {v - 1, v - n, v, v - 1, v - 1 - n, v - n};
            for (int t = 0; t < 6; t += 3) {
                // Two indices are enough: a real triangle has three different corners, so at most
                // one of them is point 0. In the first cell the second triangle is 11, 0, 1.
                const bool drawn = m->indices[slot + t] != 0 || m->indices[slot + t + 1] != 0;
                const bool covered = inside(grid[t]) && inside(grid[t + 1]) && inside(grid[t + 2]);
                EXPECT_EQ(drawn, !covered) << "cell " << j << " " << i;
                (drawn ? kept : left)++;
            }
        }
    // Of the 200 triangles a fair share must fall on either side, so the loop cannot pass with no
    // hole or an empty mesh.
    EXPECT_GT(left, 20);
    EXPECT_GT(kept, 100);
}

TEST(Waves, RebuildsOnlyWhenSettingsChangeAndSurvivesTinyResolutions) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("Water");
    auto* r = go->AddComponent<MeshRenderer>();
    auto* w = go->AddComponent<Waves>();
    // The first update builds the mesh and hands it to the renderer on the same object. With
    // settings unchanged, the next update must leave that very mesh in place.
    w->Update();
    MeshPtr first = r->mesh;
    ASSERT_TRUE(first);
    w->Update();
    EXPECT_EQ(r->mesh, first);
    w->sizeX = 20;
    w->Update();
    EXPECT_NE(r->mesh, first);
    // Extents are half sizes, so a width of 20 gives 10.
    EXPECT_NEAR(r->mesh->bounds.extents.x, 10.f, 1e-4f);
    MeshPtr second = r->mesh;
    w->holeRadius = 4.f;
    w->Update();
    EXPECT_NE(r->mesh, second) << "a new hole is a new mesh";
    w->resolutionX = 1;  // would divide by zero
    w->Update();
    // With a single point along x there is no gap to divide the size by, yet a mesh must still be
    // there and hold finite positions.
    ASSERT_TRUE(r->mesh);
    for (const Vector3& p : r->mesh->positions)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

}  // namespace
}  // namespace td
