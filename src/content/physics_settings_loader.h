#pragma once
// Reads the physics world settings (gravity, substeps, solver iterations, layer names and which layers
// collide) from data/physics.json.
#include <string>

#include "platform/physics.h"

namespace td {

// The settings used when the file says nothing: standard layer names, every layer colliding.
PhysicsSettings DefaultPhysicsSettings();

// Fills `out` from the file. A missing or unreadable file, or a bad value, is logged and the default
// takes its place; returns true only when the whole file was valid.
bool LoadPhysicsSettings(const std::string& path, PhysicsSettings* out);

}  // namespace td
