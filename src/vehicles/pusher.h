#pragma once
// A force field: pushes every body staying in its volume by `force`, turned by the pusher's rotation.
#include <vector>

#include "platform/engine.h"

namespace td {

class Collider;

class Pusher : public Component {
  public:
    Vector3 force{0.f};
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void FixedUpdate() override;

  private:
    std::vector<Ref<Collider>> staying_;
};

}  // namespace td
