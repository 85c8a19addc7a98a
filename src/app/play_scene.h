#pragma once
// The scene a player plays in: the services, the look, the arena and the cars, the sound objects and
// the screens. The window and the record command build the same one.
#include <future>
#include <string>

#include "app/audio_setup.h"
#include "economy/shop_manager.h"

namespace td {

class Scene;

struct PlaySceneOptions {
    std::string contentDir;
    bool varnexEdition = true;
    int botsCount = -1;  // -1: the value in data/match.json
    // No sound device (scripted and offscreen runs); the record command binds its own audio first.
    bool quietAudio = false;
    bool bindAudio = true;
    // The sounds synthesized ahead (PrepareSounds), if start-up began them.
    std::future<PreparedSounds>* preparedSounds = nullptr;
    // The catalogue's pictures painted ahead (PaintCatalogueAhead), likewise.
    std::future<ShopManager::PictureEntries>* paintedCatalogue = nullptr;
};

void BuildPlayScene(Scene& scene, const PlaySceneOptions& options);

}  // namespace td
