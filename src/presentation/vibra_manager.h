#pragma once
// VibraManager: two strengths of haptic pulse through the platform's haptics. It outlives scene loads;
// a second copy removes itself.
#include "platform/engine.h"
#include "platform/haptics.h"

namespace td {

class VibraManager : public SingletonComponent<VibraManager> {
  public:
    bool vibraReady = false;
    HapticType vibraHeavy = HapticType::MediumImpact;
    HapticType vibraLight = HapticType::LightImpact;

    void Awake() override;
    void Start() override;

    void playVibraHeavy();
    void playVibraLight();
    bool isVibraReady() const { return vibraReady; }
};

}  // namespace td
