#pragma once
// Sits on every effect template: how long an instance plays before it goes back to the pool.
#include <string>

#include "platform/engine.h"

namespace td {

class ParticleTemplateObj : public Component {
  public:
    float destroyAfter = 1.f;
    // The effect's name in the pool.
    std::string effectName;
    // Counts the instance's uses; a scheduled return belongs to one use only.
    unsigned long use = 0;
};

}  // namespace td
