#pragma once
// The physics world's settings (gravity, substeps, solver iterations, layer names and which layers
// collide) from data/physics.json.
#include <string>

#include "platform/json_reader.h"
#include "platform/physics.h"

namespace td {

// The settings used when the file says nothing: standard layer names, every layer colliding.
PhysicsSettings DefaultPhysicsSettings();

// Fills `out` from the file. A missing or unreadable file, or a bad value, is logged and the default
// takes its place; returns true only when the whole file was valid.
bool LoadPhysicsSettings(const std::string& path, PhysicsSettings* out);
// The same from a parsed document; `out` starts from the defaults.
bool ReadPhysicsSettings(const json_reader::Json& doc, PhysicsSettings* out);
// data/physics.json of `dataDir`, or the defaults.
PhysicsSettings LoadPhysicsSettings(const std::string& dataDir);

// The layer of that name in the settings, or `fallback`.
int LayerIn(const PhysicsSettings& settings, const std::string& name, int fallback = kDefaultLayer);

}  // namespace td
