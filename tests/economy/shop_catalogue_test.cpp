// The shop catalogue as authored in data/shop, its ownership rules and its two price formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "content/game_scene.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "platform/headless/memory_preferences.h"

namespace td {
namespace {

struct ShopFixture : ::testing::Test {
    std::unique_ptr<Scene> scene;
    ShopManager* shop = nullptr;
    VarnexManager* varnex = nullptr;
    void SetUp() override {
        Data::Bind(std::make_shared<MemoryPreferences>());
        RemoteConfig::ResetStatics();
        scene = std::make_unique<Scene>("Shop");
        GameObject* o = scene->CreateGameObject("shop");
        varnex = o->AddComponent<VarnexManager>();
        shop = o->AddComponent<ShopManager>();
        ASSERT_TRUE(shop->LoadCatalogue(DefaultContentDir()));
    }
    void TearDown() override {
        scene.reset();
        RemoteConfig::ResetStatics();
        Data::Bind(nullptr);
    }
};

TEST_F(ShopFixture, AuthoredCatalogueHasWhatTheGameNeeds) {
    const std::set<std::string> carModels = {"buggy", "pickup",  "sports", "van",  "truck",
                                             "jeep",  "formula", "bubble", "tank", "hover"};
    const std::set<std::string> ballModels = {"spiked", "smooth", "cube",  "star",
                                              "wheel",  "skull",  "donut", "mine"};
    ASSERT_GE(shop->shopCars.size(), 8u);
    EXPECT_GE(
        std::count_if(shop->shopCars.begin(), shop->shopCars.end(), [](auto& c) { return c.isPerkCar; }), 1);
    for (const ShopCarModel& c : shop->shopCars)
        EXPECT_TRUE(carModels.count(c.carModel)) << c.carName;
    ASSERT_GE(shop->shopBowlers.size(), 6u);
    for (const ShopBowlerModel& b : shop->shopBowlers)
        EXPECT_TRUE(ballModels.count(b.model)) << b.bowlerName;
    ASSERT_GE(shop->shopFlags.size(), 16u);
    for (const ShopFlagModel& f : shop->shopFlags) {
        EXPECT_GE(f.colors.size(), 2u) << f.flagName;
        EXPECT_LE(f.colors.size(), 3u) << f.flagName;
    }
    ASSERT_GE(shop->shopAvatars.size(), 12u);
    // Selections default to id 0, so the first entry of each list is owned from the start.
    EXPECT_TRUE(shop->shopCars[0].IsAvalible());
    EXPECT_TRUE(shop->shopBowlers[0].IsAvalible());
    EXPECT_TRUE(shop->shopFlags[0].IsAvalible());
    EXPECT_TRUE(shop->shopAvatars[0].IsAvalible());
    EXPECT_FALSE(shop->shopCars[1].IsAvalible());
}

TEST_F(ShopFixture, OwnershipRules) {
    ShopCarModel& first = shop->shopCars[0];
    first.SetIsAvalible(false);
    EXPECT_TRUE(first.IsAvalible()) << "a stored 0 does not take a default item away";
    EXPECT_TRUE(first.EverSeen()) << "a default item counts as seen";
    ShopCarModel* perk = nullptr;
    for (auto& c : shop->shopCars)
        if (c.isPerkCar && !c.defaultPurchased) perk = &c;
    ASSERT_NE(perk, nullptr);
    EXPECT_FALSE(perk->IsAvalible()) << "an ordinary car in the Varnex edition";
    EXPECT_GT(perk->CarPriceCoins(), 0);
    varnex->isOn = false;
    EXPECT_TRUE(perk->IsAvalible()) << "perk cars are always owned in the standard edition";
    shop->shopCars[1].SetIsAvalible(true);
    EXPECT_EQ(Data::GetInt("car_purchased@1"), 1);
    EXPECT_TRUE(shop->shopCars[1].IsAvalible());
}

TEST_F(ShopFixture, PriceFormulas) {
    struct Case {
        float multiplier;
        int coins, ads;
        bool varnex;
        int priceCoins, priceAds;
    };
    const Case cases[] = {
        {1.5f, 333, 3, false, 499, 4}, {0.5f, 1, 3, false, 0, 1}, {0.5f, 1, 3, true, 300, 0},
        {1.f, 200, 2, true, 200, 0},   {1.f, 0, 0, false, 0, 0},
    };
    RemoteConfig::carCoinPriceMultipler.Create("CarCoinPriceMultipler", 1.f, false);
    RemoteConfig::carAdPriceMultipler.Create("CarAdPriceMultipler", 1.f, false);
    for (const Case& c : cases) {
        RemoteConfig::carCoinPriceMultipler->SetValue(c.multiplier);
        RemoteConfig::carAdPriceMultipler->SetValue(c.multiplier);
        varnex->isOn = c.varnex;
        ShopCarModel& car = shop->shopCars[1];
        car.defaultCarPriceCoins = c.coins;
        car.defaultCarPriceAds = c.ads;
        EXPECT_EQ(car.CarPriceCoins(), c.priceCoins) << c.multiplier << " x " << c.coins;
        EXPECT_EQ(car.CarPriceAds(), c.priceAds) << c.multiplier << " x " << c.ads;
    }
}

TEST_F(ShopFixture, SortedViewsKeepCatalogueOrderOnTies) {
    shop->shopFlags[3].flagName = "Same";
    shop->shopFlags[7].flagName = "Same";
    std::vector<const ShopFlagModel*> view = shop->PurchasableFlags();
    auto a = std::find(view.begin(), view.end(), &shop->shopFlags[3]);
    auto b = std::find(view.begin(), view.end(), &shop->shopFlags[7]);
    EXPECT_LT(a, b);
    EXPECT_TRUE(
        std::is_sorted(view.begin(), view.end(), [](auto* x, auto* y) { return x->flagName < y->flagName; }));
    std::vector<const ShopCarModel*> cars = shop->PurchasableCars();
    EXPECT_TRUE(std::is_sorted(cars.begin(), cars.end(),
                               [](auto* x, auto* y) { return x->sortingOrder < y->sortingOrder; }));
}

TEST_F(ShopFixture, DamagedCatalogueKeepsTheOldListAndSaysSo) {
    const size_t cars = shop->shopCars.size();
    EXPECT_FALSE(shop->LoadCatalogue("/nonexistent-folder"));
    EXPECT_EQ(shop->shopCars.size(), cars);
}

}  // namespace
}  // namespace td
