#pragma once
// Picks the remote configuration the program talks to: a JSON file given on the command line, or
// nothing to reach (every value keeps its default).
#include <memory>
#include <string>

#include "platform/remote_config.h"

namespace td {

std::shared_ptr<RemoteConfigService> MakeRemoteConfigService(const std::string& file);

}  // namespace td
