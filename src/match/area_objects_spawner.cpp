#include "match/area_objects_spawner.h"

namespace td {

int AreaObjectsSpawner::Scatter() {
    ClearSpawned();
    if (templates.empty()) return 0;
    int placed = 0, attempts = 0;
    const Transform* parent = transform()->parent();
    const Vector3 base =
        parent ? parent->InverseTransformPoint(transform()->position()) : transform()->position();
    while (placed < toSpawn && attempts < _maxAttempts) {
        ++attempts;
        const float x = Random::Range(-size / 2.f, size / 2.f);
        const float z = Random::Range(-size / 2.f, size / 2.f);
        if (rangeType == RangeType::Circle) {
            if (!(x * x + z * z < size * size)) continue;
        } else if (rangeType != RangeType::Square) {
            continue;
        }
        const Vector3 candidate = base + Vector3(x, 0.f, z);
        bool tooClose = false;
        for (const auto& o : alreadySpawned)
            if (o && Distance(o->transform()->position(), candidate) < minDistance) tooClose = true;
        if (tooClose) continue;
        GameObject* g = InstantiateRandom();
        if (!g) continue;
        g->transform()->SetPosition(candidate);
        g->transform()->SetRotation(AngleAxis(Random::Range(0.f, 360.f), vec3::up));
        alreadySpawned.emplace_back(g);
        ++placed;
    }
    return attempts;
}

}  // namespace td
