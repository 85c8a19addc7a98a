#pragma once
// ShadowsManager: on the first runs, before the player ever touched the quality toggle, watches the
// frame rate of the first seconds of play. A slow machine first loses the second light, then drops to
// the low level for good.
#include <vector>

#include "platform/render.h"

namespace td {

class ShadowsManager : public Component {
  public:
    static constexpr const char* shadowsKey = "disabled_shadows";
    // A sample at or above this many frames per second is good.
    static constexpr int FPS_BOUND = 24;

    float waitBeforeBenchmark = 3.f;
    float benchmarkDuration = 15.f;
    float sampleInterval = 0.5f;
    Ref<Light> secondLight;
    bool disabledShadows = false;
    std::vector<int> fpsList;

    void Awake() override;

  private:
    Routine RunBenchmark();
    void DropToLow();
};

}  // namespace td
