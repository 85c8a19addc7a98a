/*
 * Prepares the online side of the program: it loads the service settings, configures the analytics
 * collector, makes the curl-based HTTP client and puts the service components on one scene object.
 * Collector values come from analytics.json in the content folder, with a default for each missing
 * key.
 */
#include "app/services_setup.h"

#include <algorithm>
#include "foundation/remote_config.h"
#include "foundation/save_manager.h"
#include "platform/engine.h"
#include "platform/json_reader.h"
#include "platform/net/curl_http_client.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/internet_connection_checker.h"
#include "services/service_settings.h"
#include "services/social_manager.h"

namespace td {

void LoadServiceSettings(const std::string& contentDir, const std::string& dataDir,
                         const std::string& servicesFile) {
    ServiceSettings::Load({contentDir + "/" + ServiceSettings::kFileName,
                           dataDir + "/" + ServiceSettings::kFileName, servicesFile});
    CollectorSettings collector;
    if (auto doc = json_reader::ReadObjectFile(contentDir + "/analytics.json")) {
        using json_reader::Get;
        // The floor of 1 is applied before the cast, because a negative number turned into size_t
        // would become a huge one; a queueCap of 0 or -5 becomes 1.
        collector.queueCap = static_cast<size_t>(std::max(1, Get<int>(*doc, "queueCap", 2000)));
        collector.batchSize = static_cast<size_t>(std::max(1, Get<int>(*doc, "batchSize", 50)));
        collector.retryMinSeconds = Get<float>(*doc, "retryMinSeconds", collector.retryMinSeconds);
        collector.retryMaxSeconds = Get<float>(*doc, "retryMaxSeconds", collector.retryMaxSeconds);
        collector.requestTimeoutMs = Get<int>(*doc, "requestTimeoutMs", collector.requestTimeoutMs);
    }
    // Runs even when analytics.json cannot be read, and the collector then gets the defaults of
    // CollectorSettings.
    EventCollector::Configure(collector);
}

std::shared_ptr<HttpClient> MakeHttpClient() {
    return std::make_shared<CurlHttpClient>();
}

// The returned object carries all five service components, so a caller can reach each of them
// through it.
GameObject* AddServices(Scene& scene) {
    Http::AttachTo(scene);
    GameObject* services = scene.CreateGameObject("Services");
    services->AddComponent<SaveManager>();
    services->AddComponent<AnalyticsManager>();
    services->AddComponent<SocialManager>();
    services->AddComponent<InternetConnectionChecker>();
    services->AddComponent<RemoteConfig>();
    return services;
}

}  // namespace td
