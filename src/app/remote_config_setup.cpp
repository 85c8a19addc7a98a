/*
 * Chooses the first remote configuration source that applies and returns it behind the common
 * service interface.
 */
#include "app/remote_config_setup.h"

#include "platform/http.h"
#include "platform/local/file_remote_config.h"
#include "platform/net/http_remote_config.h"
#include "services/service_settings.h"

namespace td {

std::shared_ptr<RemoteConfigService> MakeRemoteConfigService(const std::string& file,
                                                             const std::string& dataDir) {
    if (!file.empty()) return std::make_shared<FileRemoteConfig>(file);
    // The address is looked up at call time, so the service settings must be loaded before this
    // runs.
    const std::string& url = ServiceSettings::Current().remoteConfigUrl();
    if (url.empty()) return std::make_shared<UnreachableRemoteConfig>();
    return std::make_shared<HttpRemoteConfig>(url, dataDir, Http::shared());
}

}  // namespace td
