#pragma once
// Builds the game's screens from the layouts in data/ui/ (the HUD, the main menu and its panels, the
// match-end screens and the small dialogs), wires their buttons and adds the director that keeps them
// in step with the match flow. Call after BuildGameScene.
#include <string>

namespace td {

class Scene;

void BuildScreens(Scene& scene, const std::string& dataDir);

}  // namespace td
