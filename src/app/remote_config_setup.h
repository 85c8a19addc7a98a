#pragma once
// Picks the remote configuration the program talks to: a JSON file given on the command line (tests),
// else the server named by the "remoteConfigUrl" service setting, else nothing to reach (every value
// keeps its default).
#include <memory>
#include <string>

#include "platform/remote_config.h"

namespace td {

// `dataDir` keeps the server's last good document for offline starts; empty keeps none.
std::shared_ptr<RemoteConfigService> MakeRemoteConfigService(const std::string& file,
                                                             const std::string& dataDir = "");

}  // namespace td
