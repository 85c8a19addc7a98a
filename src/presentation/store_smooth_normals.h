#pragma once
// Prepares an object's mesh and material for the edge shading: once per mesh, every vertex gets the
// average direction of all normals at its position in the smoothed-normals channel, so the outline
// does not split at hard edges; the material's "_Scale" holds the object's size over edgeScale, so the
// outline keeps its width whatever the object's size.
#include <map>
#include <memory>
#include <set>

#include "platform/render.h"

namespace td {

class StoreSmoothNormals : public Component {
  public:
    // Meshes already smoothed, and the "_Scale" each shared material was given, for the whole program.
    static inline std::set<std::weak_ptr<Mesh>, std::owner_less<std::weak_ptr<Mesh>>> processed;
    static inline std::map<std::weak_ptr<Material>, float, std::owner_less<std::weak_ptr<Material>>> scales;
    static constexpr const char* Scale = "_Scale";

    float edgeScale = 1.f;
    MeshRenderer* mr = nullptr;
    Transform* myTransform = nullptr;

    void Awake() override;
    virtual void EditMaterial();

    // Writes the smoothed normals of `mesh` into its tangents (exposed for tests and tools).
    static void Smooth(Mesh& mesh);
    static void ResetShared();

  protected:
    // edgeScale as a divisor: zero (or worse) would give an infinite outline, so it is refused.
    bool EdgeScaleUsable() const;
};

}  // namespace td
