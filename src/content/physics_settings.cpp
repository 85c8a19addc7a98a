#include "content/physics_settings.h"

#include "content/physics_settings_loader.h"

namespace td {

int LayerIn(const PhysicsSettings& settings, const std::string& name, int fallback) {
    for (int i = 0; i < kLayerCount; ++i)
        if (settings.layerNames[static_cast<size_t>(i)] == name) return i;
    return fallback;
}

PhysicsSettings LoadPhysicsSettings(const std::string& dataDir) {
    PhysicsSettings s = DefaultPhysicsSettings();
    LoadPhysicsSettings(dataDir + "/physics.json", &s);
    return s;
}

}  // namespace td
