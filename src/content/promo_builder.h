#pragma once
// The cross-promotion on the main menu: the small clip's frame beside the play button (placed by
// data/promo/view.json) and its manager, with the built-in clips and list of data/promo/.
#include <string>

namespace td {

class Scene;

// `dataDir` is the player's data folder (downloaded clips); `storageUrl` the "promoStorageUrl" setting.
void BuildCrossPromotion(Scene& scene, const std::string& contentDir, const std::string& dataDir,
                         const std::string& storageUrl);

}  // namespace td
