#pragma once
// The smoothing component for objects whose size changes while they live (growing cars): the object
// always has its own material, and its "_Scale" follows the size every frame.
#include "presentation/store_smooth_normals.h"

namespace td {

class StoreSmoothNormalsUpdated : public StoreSmoothNormals {
  public:
    float scale = -1.f;  // the last value given to the material

    void EditMaterial() override;
    void Update() override;
};

}  // namespace td
