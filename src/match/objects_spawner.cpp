#include "match/objects_spawner.h"

#include "platform/render.h"

namespace td {

void ObjectsSpawner::Awake() {
    StartCoroutine(Run());
}

Routine ObjectsSpawner::Run() {
    Spawn();
    co_await NextFrame{};
}

void ObjectsSpawner::ClearSpawned() {
    for (auto& o : alreadySpawned)
        if (GameObject* g = o.get()) Destroy(g);
    alreadySpawned.clear();
}

GameObject* ObjectsSpawner::InstantiateRandom() {
    const std::string& name =
        templates[static_cast<size_t>(Random::Range(0, static_cast<int>(templates.size())))];
    GameObject* g =
        Templates::Instantiate(name, vec3::zero, IdentityRotation(), transform(), gameObject()->scene());
    // Decoration stands where it is put: its shadow goes into the arena's cached map.
    if (g) MarkStatic(*g);
    return g;
}

}  // namespace td
