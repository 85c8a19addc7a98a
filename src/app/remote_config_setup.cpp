#include "app/remote_config_setup.h"

#include "platform/local/file_remote_config.h"

namespace td {

std::shared_ptr<RemoteConfigService> MakeRemoteConfigService(const std::string& file) {
    if (file.empty()) return std::make_shared<UnreachableRemoteConfig>();
    return std::make_shared<FileRemoteConfig>(file);
}

}  // namespace td
