#pragma once
// Haptics without a device: reports no support and counts what was asked for.
#include "platform/haptics.h"

namespace td {

class HeadlessHaptics : public HapticsBackend {
  public:
    // Tests may pretend the device supports haptics.
    explicit HeadlessHaptics(bool supported = false) : supported_(supported) {}
    void Initialize() override { ++initializeCount; }
    bool IsSupported() const override { return supported_; }
    void Play(HapticType type) override { ++(type == HapticType::LightImpact ? lightCount : mediumCount); }

    int initializeCount = 0;
    int lightCount = 0;
    int mediumCount = 0;

  private:
    bool supported_;
};

}  // namespace td
