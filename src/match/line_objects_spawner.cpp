/*
 * Places up to toSpawn random objects in a row, one distance step apart, after clearing those of
 * the previous call.
 */
#include "match/line_objects_spawner.h"

namespace td {

void LineObjectsSpawner::Place() {
    ClearSpawned();
    if (templates.empty()) return;
    const int bits = static_cast<int>(rotationType);
    for (int i = 0; i < toSpawn; ++i) {
        const Vector3 position = transform()->position() + distance * static_cast<float>(i);
        // StaticXZ is 5, bits 1 and 4, so x and z stay fixed and y is drawn at random.
        const Vector3 angles((bits & 1) ? eulerAngles.x : Random::Range(0.f, 360.f),
                             (bits & 2) ? eulerAngles.y : Random::Range(0.f, 360.f),
                             (bits & 4) ? eulerAngles.z : Random::Range(0.f, 360.f));
        if (GameObject* g = InstantiateRandom()) {
            g->transform()->SetPositionAndRotation(position, Euler(angles));
            alreadySpawned.emplace_back(g);
        }
    }
}

}  // namespace td
