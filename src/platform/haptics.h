#pragma once
// Haptic feedback: light and medium impacts and a support query. Backends: platform/sdl/ (gamepad
// rumble) and platform/headless/ (not supported; counts requests for tests).
#include <memory>

namespace td {

enum class HapticType { LightImpact, MediumImpact };

class HapticsBackend {
  public:
    virtual ~HapticsBackend() = default;
    virtual void Initialize() = 0;
    virtual bool IsSupported() const = 0;
    virtual void Play(HapticType type) = 0;
};

class Haptics {
  public:
    static void Bind(std::shared_ptr<HapticsBackend> backend);
    // Never null: an unsupported backend when none is bound.
    static HapticsBackend& backend();
};

}  // namespace td
