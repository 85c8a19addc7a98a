/*
 * Keeps references to the balls' colliders and clears out dead ones whenever the list is read
 * through bowlers() or an entry is removed. The scene is searched only while the list is empty;
 * once it holds a live collider, further balls enter through Add, which ignores null and
 * duplicates.
 */
#include "match/played_map_object.h"

#include <algorithm>

#include "platform/physics.h"
#include "vehicles/bowler.h"

namespace td {

std::vector<Ref<Collider>>& PlayedMapObject::bowlers() {
    allBowlers.erase(
        std::remove_if(allBowlers.begin(), allBowlers.end(), [](const Ref<Collider>& c) { return !c; }),
        allBowlers.end());
    // Runs after the pruning, so a list of nothing but dead references is filled again.
    if (allBowlers.empty())
        if (Scene* s = gameObject()->scene())
            for (Bowler* b : s->FindObjectsOfType<Bowler>())
                if (b->thisCollider) allBowlers.emplace_back(b->thisCollider);
    return allBowlers;
}

void PlayedMapObject::Add(Collider* c) {
    if (!c) return;
    for (const Ref<Collider>& r : allBowlers)
        if (r.get() == c) return;
    allBowlers.emplace_back(c);
}

void PlayedMapObject::Remove(Collider* c) {
    allBowlers.erase(std::remove_if(allBowlers.begin(), allBowlers.end(),
                                    [c](const Ref<Collider>& r) { return !r || r.get() == c; }),
                     allBowlers.end());
}

}  // namespace td
