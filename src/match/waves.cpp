/*
 * Builds a flat grid centred on the origin and hands it to the renderer. Update compares the
 * settings with those of the last build and calls BuildMesh only when one differs. Omitted
 * triangles keep zero indices, so the index count depends on the resolution alone.
 */
#include "match/waves.h"

#include <cmath>

namespace td {

namespace {
// Whether the triangle lies wholly within `radius` of the centre.
bool InHole(const Mesh& mesh, const uint32_t* triangle, float radius) {
    // Without this, squaring would make a radius of -2 cut the same hole as 2.
    if (radius <= 0.f) return false;
    for (int k = 0; k < 3; ++k) {
        const Vector3& p = mesh.positions[triangle[k]];
        // One corner outside keeps the whole triangle, so the hole's edge never cuts into visible
        // water.
        if (p.x * p.x + p.z * p.z > radius * radius) return false;
    }
    return true;
}
}  // namespace

void Waves::Awake() {
    if (!waves) waves = GetComponent<MeshRenderer>();
}

MeshPtr Waves::BuildMesh(int resolutionX, int resolutionZ, int sizeX, int sizeZ, float holeRadius) {
    // A grid needs two points per side; fewer would divide by zero.
    if (resolutionX < 2 || resolutionZ < 2) {
        Log::Warning(
            Str("Waves: a resolution of ", resolutionX, " x ", resolutionZ, " is too small; using 2"));
        resolutionX = std::max(2, resolutionX);
        resolutionZ = std::max(2, resolutionZ);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Waves";
    // Points outnumber gaps by one: size 10 with 10 points gives steps of 10/9, running from -5 to
    // 5.
    float stepX = static_cast<float>(sizeX) / static_cast<float>(resolutionX - 1);
    float stepZ = static_cast<float>(sizeZ) / static_cast<float>(resolutionZ - 1);
    mesh->positions.reserve(static_cast<size_t>(resolutionX) * resolutionZ);
    for (int j = 0; j < resolutionX; ++j)
        for (int i = 0; i < resolutionZ; ++i) {
            float x = stepX * static_cast<float>(j) - static_cast<float>(sizeX) / 2.f;
            float z = stepZ * static_cast<float>(i) - static_cast<float>(sizeZ) / 2.f;
            mesh->positions.emplace_back(x, 0.f, z);
            mesh->uv.emplace_back(x, z);
        }
    // One slot of two triangles per cell; cells inside the central square and triangles inside the
    // round hole stay degenerate.
    mesh->indices.assign(static_cast<size_t>(resolutionX - 1) * (resolutionZ - 1) * 6, 0u);
    size_t slot = 0;
    for (int j = 1; j < resolutionX; ++j)
        for (int i = 1; i < resolutionZ; ++i, slot += 6) {
            // Points are stored in runs of resolutionZ with equal x, so v - 1 is the neighbour in
            // z and v - rz the one in x. With resolutionZ 10, the first cell has v = 11 and the
            // other corners 10, 1 and 0.
            auto v = static_cast<uint32_t>(j * resolutionZ + i);
            const Vector3& corner = mesh->positions[v];
            // Only the corner with the highest x and z is tested. Skipping still advances slot, so
            // later cells keep their places.
            if (std::fabs(corner.x) <= 1.5f && std::fabs(corner.z) <= 1.5f) continue;
            auto rz = static_cast<uint32_t>(resolutionZ);
            // Both triangles share the diagonal from v - 1 to v - rz and wind the same way, so
            // they face the same side.
            uint32_t tri[6] = {v - 1, v - rz, v, v - 1, v - 1 - rz, v - rz};
            for (int t = 0; t < 6; t += 3)
                if (!InHole(*mesh, tri + t, holeRadius))
                    std::copy(tri + t, tri + t + 3, mesh->indices.begin() + static_cast<long>(slot) + t);
        }
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

void Waves::Update() {
    if (mesh_ && builtResolutionX_ == resolutionX && builtResolutionZ_ == resolutionZ &&
        builtSizeX_ == sizeX && builtSizeZ_ == sizeZ && builtHoleRadius_ == holeRadius)
        return;
    mesh_ = BuildMesh(resolutionX, resolutionZ, sizeX, sizeZ, holeRadius);
    // Records the requested values, not the raised ones: a resolution of 1 is built as 2 but
    // remembered as 1, so it neither rebuilds nor warns every frame.
    builtHoleRadius_ = holeRadius;
    builtResolutionX_ = resolutionX;
    builtResolutionZ_ = resolutionZ;
    builtSizeX_ = sizeX;
    builtSizeZ_ = sizeZ;
    if (!waves) waves = GetComponent<MeshRenderer>();
    if (waves) waves->mesh = mesh_;
}

}  // namespace td
