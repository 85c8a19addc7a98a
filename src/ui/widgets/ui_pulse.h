#pragma once
// A scale pulse, optionally with an offset that moves with it: rises from minScale to maxScale and
// back once per period, then rests for interval seconds.
#include "platform/ui.h"

namespace td {

class UIPulse : public Component {
  public:
    bool shallPulse = true;  // keep pulsing
    bool inPulse = false;
    float period = 1.f;
    float interval = 0.5f;
    float minScale = 1.f;
    float maxScale = 1.1f;
    Vector3 offsetWhenMin{0.f};
    Vector3 offsetWhenMax{0.f};
    bool defaultMin = false;
    // Run-time.
    float currScale = 1.f;
    float time = 0.f;
    float toNext = 0.f;
    bool useOffset = false;

    void Awake() override;
    void Update() override;

  private:
    float Phase() const;
    Vector3 OffsetAt() const;
};

}  // namespace td
