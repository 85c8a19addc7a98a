#include "presentation/store_smooth_normals.h"

#include <cmath>
#include <map>
#include <tuple>

namespace td {

namespace {
struct PositionLess {
    bool operator()(const Vector3& a, const Vector3& b) const {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }
};
}  // namespace

void StoreSmoothNormals::Smooth(Mesh& mesh) {
    if (mesh.normals.size() != mesh.positions.size()) mesh.RecalculateNormals();
    // Positions are compared exactly: vertices split only for their normals sit at identical points.
    std::map<Vector3, Vector3, PositionLess> sums;
    for (size_t i = 0; i < mesh.positions.size(); ++i)
        sums[mesh.positions[i]] += mesh.normals[i];
    mesh.tangents.resize(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        Vector3 n = Normalized(sums[mesh.positions[i]]);
        mesh.tangents[i] = Vector4(n, 0.f);
    }
    mesh.MarkChanged();
}

void StoreSmoothNormals::ResetShared() {
    processed.clear();
    scales.clear();
}

bool StoreSmoothNormals::EdgeScaleUsable() const {
    if (std::isfinite(edgeScale) && edgeScale > 0.f) return true;
    Log::Error(Str("Object '", gameObject()->name, "' has edgeScale ", edgeScale,
                   "; it must be above 0, so its outline scale is left as it is."));
    return false;
}

void StoreSmoothNormals::Awake() {
    myTransform = transform();
    mr = GetComponent<MeshRenderer>();
    if (!mr) return;
    if (!mr->mesh) {
        Log::Warning("Object '" + gameObject()->name + "' has mesh renderer without mesh.");
        return;
    }
    // A mesh the program may not read cannot be smoothed: say so and leave the object alone.
    if (!mr->mesh->readable || !mr->mesh->IsValid()) {
        Log::Error(Str("Object '", gameObject()->name,
                       "' has an unreadable mesh renderer; its edges are not smoothed."));
        return;
    }
    std::weak_ptr<Mesh> key = mr->mesh;
    if (!processed.count(key)) {
        processed.insert(key);
        Smooth(*mr->mesh);
    }
    EditMaterial();
}

void StoreSmoothNormals::EditMaterial() {
    if (!mr || !EdgeScaleUsable()) return;
    float s = myTransform->lossyScale().x / edgeScale;
    if (mr->sharedMaterial) {
        auto it = scales.find(mr->sharedMaterial);
        if (it != scales.end() && std::fabs(it->second - s) > 0.1f) {
            // Too different in size to share the outline scale: this object gets its own copy.
            mr->material();
            RenderQuality::Current().AddTempMaterial(mr->sharedMaterial);
        }
    } else {
        mr->material();
    }
    if (!scales.count(mr->sharedMaterial)) {
        mr->sharedMaterial->SetFloat(Scale, s);
        scales[mr->sharedMaterial] = s;
    }
}

}  // namespace td
