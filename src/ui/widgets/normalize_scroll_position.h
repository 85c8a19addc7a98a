#pragma once
// Pins a scroll view at a position for a few frames while a freshly filled list settles; a drag on
// the view lets go at once.
#include "platform/ui.h"

namespace td {

class NormalizeScrollPosition : public Component {
  public:
    float desiredPosition = 1.f;  // 1 = top
    int left = 10;                // frames to pin
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace td
