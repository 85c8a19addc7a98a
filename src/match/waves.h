#pragma once
// A water surface: a grid mesh with a square hole in its middle (where the arena's island sits),
// rebuilt whenever its resolution, size or round hole changes.
#include "platform/render.h"

namespace td {

class Waves : public Component {
  public:
    int resolutionX = 10;
    int resolutionZ = 10;
    int sizeX = 10;
    int sizeZ = 10;
    // Triangles lying wholly within this distance of the centre are left out: the island's ground
    // covers them, and drawing hidden water would still cost a depth test for every pixel of it.
    float holeRadius = 0.f;
    // The renderer whose mesh this builds; found on the same object when not set.
    MeshRenderer* waves = nullptr;

    void Awake() override;
    void Update() override;
    // Builds the grid for the current settings (exposed for tests).
    static MeshPtr BuildMesh(int resolutionX, int resolutionZ, int sizeX, int sizeZ, float holeRadius = 0.f);

  private:
    MeshPtr mesh_;
    int builtResolutionX_ = 0, builtResolutionZ_ = 0, builtSizeX_ = 0, builtSizeZ_ = 0;
    float builtHoleRadius_ = 0.f;
};

}  // namespace td
