#pragma once
// Pictures painted in code at start-up: the avatars and flags of the catalogue (a shape or stripes in
// the catalogue's colours with an emblem, distinct at a glance at 64 x 64) and the small icons of the
// screens (key, video, coin). No picture comes from a file.
#include <future>
#include <string>
#include <vector>

#include "economy/shop_manager.h"
#include "platform/render.h"

namespace td {

// Emblems an avatar or a flag can carry: "smile", "star", "bolt", "crown", "heart", "diamond", "skull",
// "moon", "eye", "plus", "flame", "cat", "circle", "cross", "ring", "triangle", "stars", "none".
const std::vector<std::string>& EmblemNames();

TexturePtr MakeAvatarPicture(Color color, const std::string& emblem, int size = 64);
// Stripes "horizontal", "vertical" or "diagonal" in the colours, and the emblem over them.
TexturePtr MakeFlagPicture(const std::vector<Color>& colors, const std::string& pattern,
                           const std::string& emblem, int width = 64, int height = 40);
// "key", "video" or "coin"; another name gives a plain disc.
TexturePtr MakeIcon(const std::string& name, int size = 64);

// Paints every avatar and flag of the catalogue that has no picture yet.
void PaintCatalogue(ShopManager& shop);
// Reads the catalogue's flags and avatars and paints them on a worker, for ShopManager::LoadCatalogue:
// start-up begins it before the window opens, which takes longer.
std::future<ShopManager::PictureEntries> PaintCatalogueAhead(const std::string& dataDir);

}  // namespace td
