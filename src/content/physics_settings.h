#pragma once
// The physics world's settings (gravity, substeps, solver iterations, layer names and which layers
// collide) from data/physics.json.
#include <string>

#include "platform/physics.h"

namespace td {

// Missing or damaged values keep the defaults of PhysicsSettings (with a log line).
PhysicsSettings LoadPhysicsSettings(const std::string& dataDir);
// The layer of that name in the settings, or `fallback`.
int LayerIn(const PhysicsSettings& settings, const std::string& name, int fallback = kDefaultLayer);

}  // namespace td
