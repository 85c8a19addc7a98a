#pragma once
// Haptics as gamepad rumble: each impact is one short rumble on every connected pad that can.
#include <cstdint>

#include "platform/haptics.h"

namespace td {

class SdlHaptics : public HapticsBackend {
  public:
    struct Pulse {
        uint16_t lowFrequency = 0;
        uint16_t highFrequency = 0;
        uint32_t milliseconds = 0;
    };
    struct Settings {
        Pulse light{0x2000, 0x5000, 40};
        Pulse medium{0x6000, 0x9000, 80};
    };

    SdlHaptics() = default;
    explicit SdlHaptics(const Settings& settings) : settings_(settings) {}

    // Opens controller support, so pads plugged in later rumble too.
    void Initialize() override;
    // True when pads can be used at all; a pad need not be connected yet (without one a pulse is a no-op).
    bool IsSupported() const override { return ready_; }
    void Play(HapticType type) override;

  private:
    Settings settings_;
    bool ready_ = false;
};

}  // namespace td
