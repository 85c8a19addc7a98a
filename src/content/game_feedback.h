#pragma once
// Connects what a hit shows and sounds like in the playable game: the particle manager with its effect
// catalogue, sounds, vibration, floating coins, and the sound listener on the player's car.
#include <string>

namespace td {

class Scene;

void ConnectGameFeedback(Scene& scene, const std::string& dataDir);
// Drops the hooks again (the scene is going away).
void DisconnectGameFeedback();

}  // namespace td
