/*
 * Plays haptic pulses through the platform backend, but only after Start has found them supported;
 * only the registered copy initializes and queries the backend.
 */
#include "presentation/vibra_manager.h"

namespace td {

void VibraManager::Awake() {
    if (!RegisterInstance(true)) return;
    Haptics::backend().Initialize();
}

void VibraManager::Start() {
    if (isRegistered()) vibraReady = Haptics::backend().IsSupported();
}

void VibraManager::playVibraHeavy() {
    if (vibraReady) Haptics::backend().Play(vibraHeavy);
}

void VibraManager::playVibraLight() {
    if (vibraReady) Haptics::backend().Play(vibraLight);
}

}  // namespace td
