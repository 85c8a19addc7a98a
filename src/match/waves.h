#pragma once
// A water surface: a grid mesh with a square hole in its middle (where the arena's island sits),
// rebuilt whenever its resolution or size changes.
#include "platform/render.h"

namespace td {

class Waves : public Component {
  public:
    int resolutionX = 10;
    int resolutionZ = 10;
    int sizeX = 10;
    int sizeZ = 10;
    // The renderer whose mesh this builds; found on the same object when not set.
    MeshRenderer* waves = nullptr;

    void Awake() override;
    void Update() override;
    // Builds the grid for the current settings (exposed for tests).
    static MeshPtr BuildMesh(int resolutionX, int resolutionZ, int sizeX, int sizeZ);

  private:
    MeshPtr mesh_;
    int builtResolutionX_ = 0, builtResolutionZ_ = 0, builtSizeX_ = 0, builtSizeZ_ = 0;
};

}  // namespace td
