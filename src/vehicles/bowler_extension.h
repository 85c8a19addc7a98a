#pragma once
// Lends another object (the chainsaw) the ball's hit rule: whatever enters its volume is hit as if the
// ball had touched it.
#include "platform/engine.h"

namespace td {

class Bowler;

class BowlerExtension : public Component {
  public:
    Ref<Bowler> bowler;
    void OnTriggerEnter(Collider* other) override;
};

}  // namespace td
