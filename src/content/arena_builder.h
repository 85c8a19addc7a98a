#pragma once
// Arenas from data/arenas/*.json: one template per arena (ground on the ground layer, obstacles under
// "avoidance", spawn points, props, spawners, water) and the catalogue entries in file-name order.
#include <string>
#include <vector>

#include "match/map.h"
#include "platform/physics.h"

namespace td {

// Registers a template per arena, named by its code, and returns the catalogue entries. A damaged
// arena file is skipped with a log line.
std::vector<Map> RegisterArenas(const std::string& dataDir, const PhysicsSettings& physics);
// The codes of the arenas RegisterArenas would register, without building anything.
std::vector<std::string> ArenaCodes(const std::string& dataDir);

}  // namespace td
