#pragma once
// The scene a player plays in: the services, the look, the arena and the cars, the sound objects and
// the screens. The window and the record command build the same one.
#include <string>

namespace td {

class Scene;

struct PlaySceneOptions {
    std::string contentDir;
    bool varnexEdition = true;
    // No sound device (scripted and offscreen runs); the record command binds its own audio first.
    bool quietAudio = false;
    bool bindAudio = true;
};

void BuildPlayScene(Scene& scene, const PlaySceneOptions& options);

}  // namespace td
