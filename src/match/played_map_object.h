#pragma once
// PlayedMapObject: the balls in play in the placed arena (and the drop spawner lives beside it).
#include <vector>

#include "platform/engine.h"

namespace td {

class Collider;

class PlayedMapObject : public Component {
  public:
    std::vector<Ref<Collider>> allBowlers;

    // Fills the list with every ball's collider when it is empty; drops balls that are gone.
    std::vector<Ref<Collider>>& bowlers();
    void Add(Collider* c);
    void Remove(Collider* c);
};

}  // namespace td
