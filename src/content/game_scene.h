#pragma once
// Builds the whole game scene: the singletons, GameManager and the match flow, the camera, the
// catalogues from data/ and the arena (through the vehicles' builder).
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "economy/shop_manager.h"
#include "vehicles/ai_car_driver.h"

namespace td {

class Scene;

struct GameSceneOptions {
    std::string dataDir = "data";  // the catalogues
    bool varnexEdition = true;
    int botsCount = -1;  // -1: the value in data/match.json
    // The catalogue's flags and avatars painted ahead (PaintCatalogueAhead), if start-up began them.
    std::future<ShopManager::PictureEntries>* paintedCatalogue = nullptr;
};

// Fills `scene`; the engine's first frame starts GameManager, which prepares the menu scene.
void BuildGameScene(Scene& scene, const GameSceneOptions& options);

// One bot personality from its data entry; fields the entry lacks keep their defaults.
AISettings ReadAISettings(const nlohmann::json& entry);

// The folder holding the catalogues: $TETHER_DERBY_DATA, else the source tree's data/, else ./data, else
// a data/ folder beside or above the program.
std::string DefaultContentDir();

}  // namespace td
