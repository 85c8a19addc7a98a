/*
 * Gates events on consent and service readiness, then hands them to EventCollector, which queues
 * and posts them. Start reads the stored consent, sets both collector addresses and begins the
 * readiness check on its own thread. Update joins that thread and then pumps the collector each
 * frame, so queued events leave only while the live instance is updated. Only the singleton
 * instance does this work.
 */
#include "services/analytics_manager.h"

#include <nlohmann/json.hpp>

#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "match/game_manager.h"
#include "platform/http.h"
#include "services/event_collector.h"
#include "services/service_settings.h"

namespace td {

void AnalyticsManager::Awake() {
    // Outlives scene loads; a second copy in a later scene removes itself and does nothing more.
    RegisterInstance(true);
}

void AnalyticsManager::Start() {
    if (Instance != this) return;
    // Only a stored 1 counts as consent; a player who has not answered yet reads as 0 and sends
    // nothing.
    analyticsConsent = Data::GetInt("AllowAnalytics", 0) == 1;
    const ServiceSettings& settings = ServiceSettings::Current();
    // The attribution service starts with its developer key and the store's identifier of the game.
    EventCollector::SetAddress(EventCollector::kAttribution, settings.attributionUrl(),
                               settings.attributionDevKey());
    // This is set whether or not an address is configured; without one, Enqueue drops the events
    // itself.
    attributionInitialized = true;
    EventCollector::SetAddress(EventCollector::kAnalytics, settings.analyticsUrl());
    // The analytics service checks what it depends on without holding up the start: the answer
    // comes from the check's own thread and only sets the flags.
    if (!analyticsInitialized && !analyticsInitError) {
        std::shared_ptr<HttpClient> client = Http::shared();
        // The thread writes to this object's flags, so it must be joined before the object goes:
        // Update, OnDestroy and the destructor each do so, and joining again is harmless. Holding
        // the client by value keeps it alive for the check.
        readinessCheck_ = std::thread([this, client] {
            if (client)
                analyticsInitialized = true;
            else
                analyticsInitError = true;
        });
    }
}

void AnalyticsManager::Update() {
    if (Instance != this) return;
    // The check is a moment's work; by the first frame it has answered.
    JoinReadinessCheck();
    EventCollector::Pump();
}

void AnalyticsManager::OnDestroy() {
    JoinReadinessCheck();
    // Answers to posts of this run are not for the next one.
    if (Instance == this) EventCollector::Reset();
}

void AnalyticsManager::SetConsent(bool given) {
    analyticsConsent = given;
    // The queue is shared, so this drops the waiting events of every service, not just those of
    // analytics.
    if (!given) EventCollector::queue().Clear();
}

void AnalyticsManager::sendAnalyticsEvent(const std::string& name, const AnalyticsParameters& parameters) {
    // The hook receives the event ahead of the gate below, with integers turned into text.
    if (MatchEvents::analytics) {
        MatchEvents::Params texts;
        for (const AnalyticsParameter& p : parameters)
            texts.emplace_back(p.name, std::holds_alternative<int64_t>(p.value)
                                           ? std::to_string(std::get<int64_t>(p.value))
                                           : std::get<std::string>(p.value));
        MatchEvents::analytics(name, texts);
    }
    if (!AnalyticsReady() || !analyticsConsent) return;
    nlohmann::json params = nlohmann::json::object();
    // Visiting the variant keeps the JSON type: 5 goes out as a number, "5" as a string. A
    // repeated parameter name keeps its last value.
    for (const AnalyticsParameter& p : parameters)
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    EventCollector::Enqueue(EventCollector::kAnalytics, EventCollector::MakeEvent(name, std::move(params)));
}

void AnalyticsManager::sendAnalyticsIntEvent(const std::string& name, const std::string& parameterName,
                                             int64_t value) {
    sendAnalyticsEvent(name, {{parameterName, value}});
}

void AnalyticsManager::sendAttributionEvent(const std::string& name) {
    if (!attributionInitialized || !analyticsConsent) return;
    EventCollector::Enqueue(EventCollector::kAttribution, EventCollector::MakeEvent(name));
}

// Each service is gated by its own readiness, so one may get the event while the other does not.
// This path goes straight to the collector and does not call the MatchEvents hook.
void AnalyticsManager::sendPromotionEvent(const std::string& name, const std::string& config) {
    if (AnalyticsReady())
        EventCollector::Enqueue(EventCollector::kAnalytics,
                                EventCollector::MakeEvent(name, {{"config", config}}));
    if (attributionInitialized)
        EventCollector::Enqueue(EventCollector::kAttribution,
                                EventCollector::MakeEvent(name, {{"config", config}}));
}

// Checks neither consent nor the manager's flags; UpdateProperties does that once for the whole
// group.
void AnalyticsManager::SetUserProperty(const std::string& name, const std::string& value) {
    EventCollector::Enqueue(EventCollector::kAnalytics, EventCollector::MakeUserProperty(name, value));
}

void AnalyticsManager::UpdateProperties() {
    if (!AnalyticsReady() || !analyticsConsent) return;
    GameManager* gm = GameManager::Instance;
    // Without a GameManager the properties fall back to a new player's values: no plays, no coins,
    // level 1.
    const int playCount = gm ? gm->playCount() : 0;
    SetUserProperty("control_type", std::to_string(Data::GetInt("ControlMode", 1)));
    SetUserProperty("coins_current", std::to_string(gm ? gm->totalPoints : 0));
    SetUserProperty("user_level", std::to_string(gm ? gm->currentPlayerLevel : 1));
    SetUserProperty("play_count", std::to_string(playCount));
    SetUserProperty("play_count", std::to_string(playCount));
    SetUserProperty("ads_watched", std::to_string(Data::GetInt("totalAds", 0)));
    SetUserProperty("gatcha_rolls", std::to_string(Data::GetInt("GatchaRolls", 0)));
    SetUserProperty("greedy_ads", std::to_string(RemoteConfig::greedyUnlockAds.Value()));
    SetUserProperty("const_unlock_ads", std::to_string(RemoteConfig::constAdAmounts.Value()));
}

}  // namespace td
