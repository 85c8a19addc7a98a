#pragma once
// Rewarded videos for the program: the desktop provider over the game's clips (the player's own
// `videos/` folder first, then the built-in trailers), styled by data/ads.json, with the network key
// "adsAppKey" of data/services.json (a services.json in the data folder overrides it).
#include <string>

namespace td {

// Binds the provider; AdManager (created with the game scene) initialises it when it starts.
void SetUpAds(const std::string& contentDir, const std::string& dataDir);
// The value of a services setting: the data folder's services.json, else the built-in one; empty
// when neither has it.
std::string ServicesSetting(const std::string& contentDir, const std::string& dataDir,
                            const std::string& key);

}  // namespace td
