#pragma once
// Tests of the chest's late game, where every catalogue entry is already owned.
#include "economy/shop_manager.h"

namespace td {

inline void OwnEverything(const ShopManager& shop) {
    for (auto& a : shop.shopAvatars)
        a.SetIsAvalible(true);
    for (auto& f : shop.shopFlags)
        f.SetIsAvalible(true);
    for (auto& c : shop.shopCars)
        c.SetIsAvalible(true);
    for (auto& b : shop.shopBowlers)
        b.SetIsAvalible(true);
}

}  // namespace td
