#pragma once
// AnalyticsManager: starts the analytics and attribution services and gates every send on consent
// and readiness. The events go to our collectors (services/event_collector.h). The readiness answer
// of the analytics service comes from another thread: it only sets the atomic flags.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/engine.h"

namespace td {

// A parameter of an analytics event: text or a 64-bit integer. Text goes out as a JSON string.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t> value;

    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    AnalyticsParameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, int v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
};
using AnalyticsParameters = std::vector<AnalyticsParameter>;

class AnalyticsManager : public SingletonComponent<AnalyticsManager> {
  public:
    // Consent to analytics: read from "AllowAnalytics" at start, changed by the consent window.
    static inline bool analyticsConsent = false;

    std::atomic<bool> analyticsInitialized{false};
    std::atomic<bool> analyticsInitError{false};
    std::atomic<bool> attributionInitialized{false};

    // Each sends only when its service is ready and consent is given; otherwise nothing happens.
    void sendAnalyticsEvent(const std::string& name, const AnalyticsParameters& parameters);
    void sendAnalyticsIntEvent(const std::string& name, const std::string& parameterName, int64_t value);
    void sendAttributionEvent(const std::string& name);
    // A cross-promotion event, under the module's own consent (checked by the caller): to the analytics
    // service with the text parameter "config", and to the attribution service with the same value.
    void sendPromotionEvent(const std::string& name, const std::string& config);
    // The user properties of a match start.
    void UpdateProperties();
    // Consent changed (the consent window): refused consent also forgets the events still waiting.
    static void SetConsent(bool given);

    ~AnalyticsManager() override { JoinReadinessCheck(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    bool AnalyticsReady() const { return analyticsInitialized && !analyticsInitError; }
    void SetUserProperty(const std::string& name, const std::string& value);
    void JoinReadinessCheck() {
        if (readinessCheck_.joinable()) readinessCheck_.join();
    }

    std::thread readinessCheck_;
};

}  // namespace td
