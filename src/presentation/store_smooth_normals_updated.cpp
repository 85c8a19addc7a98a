#include "presentation/store_smooth_normals_updated.h"

#include <cmath>

namespace td {

void StoreSmoothNormalsUpdated::EditMaterial() {
    if (!mr || !EdgeScaleUsable()) return;
    // Always a copy of its own: the value changes with this object's size alone.
    if (!mr->hasOwnMaterial()) {
        mr->material();
        RenderQuality::Current().AddTempMaterial(mr->sharedMaterial);
    }
    mr->sharedMaterial->SetFloat(Scale, myTransform->lossyScale().x / edgeScale);
}

void StoreSmoothNormalsUpdated::Update() {
    if (!mr || !mr->sharedMaterial || !std::isfinite(edgeScale) || edgeScale <= 0.f) return;
    float x = myTransform->lossyScale().x / edgeScale;
    if (std::fabs(x - scale) > 0.001f) {
        scale = x;
        mr->sharedMaterial->SetFloat(Scale, x);
    }
}

}  // namespace td
