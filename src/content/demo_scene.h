#pragma once
// A still scene for the window and its tests until the game scene exists: an arena ground and water,
// nine cars of different models with their chains, balls, flags and name tags, props and the kill-zone
// ring, laid out by data/demo_scene.json.
#include <string>

#include "platform/engine.h"

namespace td {

// `dataDir` is the folder of the game's catalogues (data/). A missing or broken layout file gives a
// log line and a small built-in layout.
void BuildDemoScene(Scene& scene, const std::string& dataDir);

}  // namespace td
