#include "content/physics_settings.h"

#include "content/json_values.h"

namespace td {

using namespace json_values;

int LayerIn(const PhysicsSettings& settings, const std::string& name, int fallback) {
    for (int i = 0; i < kLayerCount; ++i)
        if (settings.layerNames[static_cast<size_t>(i)] == name) return i;
    return fallback;
}

PhysicsSettings LoadPhysicsSettings(const std::string& dataDir) {
    PhysicsSettings s;
    s.layerNames[kDefaultLayer] = "Default";
    s.layerNames[kIgnoreRaycastLayer] = "Ignore Raycast";
    s.layerNames[kObstacleLayer] = "Obstacle";
    s.layerNames[kGroundLayer] = "Ground";
    std::optional<Json> doc = ReadFile(dataDir + "/physics.json");
    if (!doc) return s;
    s.gravity = Vec3(*doc, "gravity", s.gravity);
    s.substeps = std::max(1, std::min(16, Int(*doc, "substeps", s.substeps)));
    s.solverIterations = std::max(1, std::min(100, Int(*doc, "solverIterations", s.solverIterations)));
    for (const auto& [key, value] : Child(*doc, "layers").items()) {
        char* end = nullptr;
        const long index = std::strtol(key.c_str(), &end, 10);
        if (*end || index < 0 || index >= kLayerCount || !value.is_string()) {
            Log::Warning(Str("physics.json: bad layer entry \"", key, "\""));
            continue;
        }
        s.layerNames[static_cast<size_t>(index)] = value.get<std::string>();
    }
    if (auto it = doc->find("ignore"); it != doc->end() && it->is_array())
        for (const Json& pair : *it) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) continue;
            const int a = LayerIn(s, pair[0].get<std::string>(), -1), b = LayerIn(s, pair[1].get<std::string>(), -1);
            if (a < 0 || b < 0) {
                Log::Warning("physics.json: unknown layer in an ignored pair");
                continue;
            }
            s.collisionMatrix[static_cast<size_t>(a)] &= ~(1u << b);
            s.collisionMatrix[static_cast<size_t>(b)] &= ~(1u << a);
        }
    return s;
}

}  // namespace td
