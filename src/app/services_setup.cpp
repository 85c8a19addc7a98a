#include "app/services_setup.h"

#include "foundation/remote_config.h"
#include "foundation/save_manager.h"
#include "platform/engine.h"
#include "platform/net/curl_http_client.h"
#include "services/analytics_manager.h"
#include "services/service_settings.h"

namespace td {

void LoadServiceSettings(const std::string& contentDir, const std::string& dataDir,
                         const std::string& servicesFile) {
    ServiceSettings::Load({contentDir + "/" + ServiceSettings::kFileName,
                           dataDir + "/" + ServiceSettings::kFileName, servicesFile});
}

std::shared_ptr<HttpClient> MakeHttpClient() {
    return std::make_shared<CurlHttpClient>();
}

GameObject* AddServices(Scene& scene) {
    Http::AttachTo(scene);
    GameObject* services = scene.CreateGameObject("Services");
    services->AddComponent<SaveManager>();
    services->AddComponent<AnalyticsManager>()->analyticsInitialized = true;
    services->AddComponent<RemoteConfig>();
    return services;
}

}  // namespace td
