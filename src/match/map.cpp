/*
 * Prices an arena and keeps its ownership and played marks in the key-value store, as 1 or 0 under
 * its code. Nothing is held in the struct itself, so copies of an entry agree.
 */
#include "match/map.h"

#include <cmath>

#include "foundation/coin_math.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "match/maps_manager.h"

namespace td {

int Map::PriceCoins() const {
    const float multiplier =
        RemoteConfig::mapPriceMultipler.exists() ? RemoteConfig::mapPriceMultipler.Value() : 1.f;
    // Not for sale (a negative price) stays so; a factor cannot make a sold arena free or pay out.
    if (defaultPriceCoins < 0 || !(multiplier > 0.f)) return defaultPriceCoins;
    return coin_math::ScaledPrice(defaultPriceCoins, multiplier);
}

bool Map::IsAvalible() const {
    const std::string key = "map_purchased@" + mapCode;
    if (!Data::KeyExists(key)) {
        const MapsManager* manager = MapsManager::Instance;
        // Ownership by default follows catalogue order: putting another arena first changes which
        // one a profile without stored keys owns. A stored value wins, even for the first arena.
        return manager && !manager->maps.empty() && manager->maps.front().mapCode == mapCode;
    }
    return Data::GetInt(key) == 1;
}

void Map::SetIsAvalible(bool value) const {
    Data::Set("map_purchased@" + mapCode, value ? 1 : 0);
}

bool Map::WasPlayed() const {
    const std::string key = "mapPlayed." + mapCode;
    if (!Data::KeyExists(key)) return mapCode == "map01";
    return Data::GetInt(key) == 1;
}

void Map::SetWasPlayed(bool value) const {
    Data::Set("mapPlayed." + mapCode, value ? 1 : 0);
}

}  // namespace td
