/*
 * Turns each impact into one gamepad rumble through the SDL input code; Play does nothing until
 * Initialize has succeeded.
 */
#include "platform/sdl/sdl_haptics.h"

#include "platform/sdl/sdl_input.h"

namespace td {

void SdlHaptics::Initialize() {
    ready_ = SdlInputInit();
}

void SdlHaptics::Play(HapticType type) {
    if (!ready_) return;
    const Pulse& p = type == HapticType::LightImpact ? settings_.light : settings_.medium;
    SdlInputRumble(p.lowFrequency, p.highFrequency, p.milliseconds);
}

}  // namespace td
