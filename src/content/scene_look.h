#pragma once
// What the windowed game adds to the game scene for drawing: models for every object that names
// one, and the sun and ambient light from data/scene_look.json.
#include <string>

namespace td {

class Scene;

void SetUpSceneLook(Scene& scene, const std::string& dataDir);

}  // namespace td
