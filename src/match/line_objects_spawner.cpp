#include "match/line_objects_spawner.h"

namespace td {

void LineObjectsSpawner::Awake() {
    StartCoroutine(Run());
}

Routine LineObjectsSpawner::Run() {
    Place();
    co_await NextFrame{};
}

void LineObjectsSpawner::Place() {
    for (auto& o : alreadySpawned)
        if (GameObject* g = o.get()) Destroy(g);
    alreadySpawned.clear();
    if (templates.empty()) return;
    const int bits = static_cast<int>(rotationType);
    for (int i = 0; i < toSpawn; ++i) {
        const Vector3 position = transform()->position() + distance * static_cast<float>(i);
        const Vector3 angles((bits & 1) ? eulerAngles.x : Random::Range(0.f, 360.f),
                             (bits & 2) ? eulerAngles.y : Random::Range(0.f, 360.f),
                             (bits & 4) ? eulerAngles.z : Random::Range(0.f, 360.f));
        const std::string& name =
            templates[static_cast<size_t>(Random::Range(0, static_cast<int>(templates.size())))];
        if (GameObject* g = Templates::Instantiate(name, vec3::zero, IdentityRotation(), transform(),
                                                   gameObject()->scene()))
            g->transform()->SetPositionAndRotation(position, Euler(angles));
    }
}

}  // namespace td
