#pragma once
// The water plane: a grid mesh with a hole of about 3 x 3 units in its middle, rebuilt whenever its
// settings change.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"

namespace td {

struct WaveMesh {
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<Vector3> normals;
    std::vector<uint32_t> triangles;
    Bounds bounds;
};

class Waves : public Component {
public:
    int resolutionX = 10, resolutionZ = 10, sizeX = 10, sizeZ = 10;
    // The mesh filter's mesh; the renderer reads it.
    std::shared_ptr<const WaveMesh> waves;

    static WaveMesh Build(int resolutionX, int resolutionZ, int sizeX, int sizeZ);
    void Update() override;
    int rebuilds() const { return rebuilds_; }

private:
    int builtX_ = -1, builtZ_ = -1, builtSizeX_ = -1, builtSizeZ_ = -1;
    int rebuilds_ = 0;
};

}  // namespace td
