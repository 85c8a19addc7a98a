#pragma once
// Rewarded videos for the program: the desktop provider over the game's clips (the player's own
// `videos/` folder first, then the built-in trailers), styled by data/ads.json, with the network key
// "adsAppKey" service setting (services/service_settings.h).
#include <string>

namespace td {

// Binds the provider; AdManager (created with the game scene) initialises it when it starts.
void SetUpAds(const std::string& contentDir, const std::string& dataDir);

}  // namespace td
