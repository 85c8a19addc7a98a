/*
 * Sends named app events through the collector's social channel. Awake reads the consent and
 * prepares the channel, sendSocialEvent queues events, and Update pumps the collector every frame.
 */
#include "services/social_manager.h"

#include "foundation/data.h"
#include "services/event_collector.h"
#include "services/service_settings.h"

namespace td {

void SocialManager::Awake() {
    // Outlives scene loads; a second copy in a later scene removes itself and does nothing more.
    if (!RegisterInstance(true)) return;
    analyticsConsent = Data::GetInt("AllowAnalytics", 0) == 1;
    if (!initialized) {
        EventCollector::SetAddress(EventCollector::kSocial, ServiceSettings::Current().socialUrl());
        initialized = EventCollector::Ready(EventCollector::kSocial);
        if (!initialized) Log::Info("Social network: no collector address; its events are not sent");
    }
    // Comes last because sendSocialEvent tests the consent and readiness set above.
    sendSocialEvent(kAppActivation);
}

void SocialManager::Update() {
    // A duplicate that is not the registered instance must not pump as well.
    if (Instance == this) EventCollector::Pump();
}

void SocialManager::sendSocialEvent(const std::string& name) {
    if (!analyticsConsent || !initialized) return;
    EventCollector::Enqueue(EventCollector::kSocial, EventCollector::MakeEvent(name));
}

}  // namespace td
