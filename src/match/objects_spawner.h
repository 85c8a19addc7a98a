#pragma once
// What the arena's decoration spawners share: the templates they draw from, and what they placed,
// which the next placement replaces. They place once, when they wake up.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class ObjectsSpawner : public Component {
  public:
    std::vector<std::string> templates;
    std::vector<Ref<GameObject>> alreadySpawned;
    int toSpawn = 0;

    void Awake() override;

  protected:
    virtual void Spawn() = 0;
    // Destroys what the last placement made.
    void ClearSpawned();
    // One of the templates, drawn at random, made under this spawner; null when it could not be made.
    GameObject* InstantiateRandom();

  private:
    Routine Run();
};

}  // namespace td
