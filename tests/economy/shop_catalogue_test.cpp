// The shop catalogue as authored in data/shop, its ownership rules and its two price formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <unistd.h>

#include "app/remote_config_setup.h"
#include "content/game_scene.h"
#include "content/item_art.h"
#include "economy/level_reward_manager.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "platform/headless/memory_preferences.h"
#include "services/analytics_manager.h"

namespace td {
namespace {

// A folder of its own under the system's temporary folder, removed with the object.
struct Folder {
    // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
    // current_test_info() is null outside a running test, so a Folder can only be made inside one,
    // and two in the same test would share a path.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("td-shop-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the parent as well; the shop subfolder must exist before Write can put a catalogue
    // file in it.
    Folder() { std::filesystem::create_directories(path / "shop"); }
    ~Folder() {
        // The overload with an error code reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

// Gives each test the authored catalogue over empty preferences. Data, RemoteConfig and the log
// sinks are global, so TearDown undoes what SetUp binds; shop and varnex are plain pointers into
// the scene and die with it.
struct ShopFixture : ::testing::Test {
    std::unique_ptr<Scene> scene;
    ShopManager* shop = nullptr;
    VarnexManager* varnex = nullptr;
    std::vector<std::string> log;
    int sink = 0;
    void SetUp() override {
        // Added first so that lines logged while the catalogue loads are caught too. The sink
        // captures this, so it has to be removed before the fixture goes away.
        sink = Log::AddSink([this](LogLevel, const std::string& line) { log.push_back(line); });
        Data::Bind(std::make_shared<MemoryPreferences>());
        RemoteConfig::ResetStatics();
        scene = std::make_unique<Scene>("Shop");
        GameObject* o = scene->CreateGameObject("shop");
        varnex = o->AddComponent<VarnexManager>();
        shop = o->AddComponent<ShopManager>();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a
        // half-loaded shop; TearDown still runs.
        ASSERT_TRUE(shop->LoadCatalogue(DefaultContentDir()));
    }
    void TearDown() override {
        // The scene goes first, while the preferences and remote values its components work with
        // are still in place.
        scene.reset();
        RemoteConfig::BindService(nullptr);
        RemoteConfig::ResetStatics();
        Data::Bind(nullptr);
        Log::RemoveSink(sink);
    }
    bool Logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](auto& l) { return l.find(part) != std::string::npos; });
    }
    // One launch's remote read: the values made so far (the shop's among them) take the server's.
    static void FetchRemote(const std::string& serverFile) {
        // The service is bound before the RemoteConfig component gets its first frame, so that the
        // fetch has a source to read.
        RemoteConfig::BindService(MakeRemoteConfigService(serverFile));
        Time::Loop::Reset();
        // This scene is separate from the fixture's and ends with the function; the fetched values
        // stay behind in RemoteConfig's static state, where the fixture's shop sees them.
        Scene launch("Launch");
        launch.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
        launch.CreateGameObject("remote")->AddComponent<RemoteConfig>();
        Engine engine(launch);
        engine.RunVirtual(40, 0.05);
    }
};

TEST_F(ShopFixture, AuthoredCatalogueHasWhatTheGameNeeds) {
    // These are closed lists: a model name in the data that is not listed here, even by one
    // letter, fails and the message names the entry.
    const std::set<std::string> carModels = {"buggy", "pickup",  "sports", "van",  "truck",
                                             "jeep",  "formula", "bubble", "tank", "hover"};
    const std::set<std::string> ballModels = {"spiked", "smooth", "cube",  "star",
                                              "wheel",  "skull",  "donut", "mine"};
    ASSERT_GE(shop->shopCars.size(), 8u);
    // OwnershipRules needs a perk car as well, so a catalogue without one would break more than
    // this check.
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
    // Car 1 must start locked; OwnershipRules buys it to show that a purchase is stored.
    EXPECT_FALSE(shop->shopCars[1].IsAvalible());
}

TEST_F(ShopFixture, OwnershipRules) {
    ShopCarModel& first = shop->shopCars[0];
    first.SetIsAvalible(false);
    EXPECT_TRUE(first.IsAvalible()) << "a stored 0 does not take a default item away";
    EXPECT_TRUE(first.EverSeen()) << "a default item counts as seen";
    // A perk car that is also a default item would be owned in both editions, so only one that
    // isn't can show the effect of the edition.
    ShopCarModel* perk = nullptr;
    for (auto& c : shop->shopCars)
        if (c.isPerkCar && !c.defaultPurchased) perk = &c;
    ASSERT_NE(perk, nullptr);
    EXPECT_FALSE(perk->IsAvalible()) << "an ordinary car in the Varnex edition";
    EXPECT_GT(perk->CarPriceCoins(), 0);
    // The edition is looked up on each call: the same car changes its answer without a reload or a
    // purchase.
    varnex->isOn = false;
    EXPECT_TRUE(perk->IsAvalible()) << "perk cars are always owned in the standard edition";
    shop->shopCars[1].SetIsAvalible(true);
    // The key ends in the car's position in the list, so reordering the catalogue would hand
    // stored purchases to other cars.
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
    // Products are cut, not rounded: 1.5 x 333 = 499.5 gives 499 and 1.5 x 3 = 4.5 gives 4. In the
    // Varnex edition the video price is 0, and 0.5 x 1, cut to 0 coins, becomes 300, while 200
    // coins stay 200. In the standard edition a price of 0 stays 0.
    const Case cases[] = {
        {1.5f, 333, 3, false, 499, 4},
        {0.5f, 1, 3, false, 0, 1},
        {0.5f, 1, 3, true, 300, 0},
        {1.f, 200, 2, true, 200, 0},
        {1.f, 0, 0, false, 0, 0},
        // A factor that would pay the player for a purchase, or overflow a price, leaves the base price.
        {-1.f, 333, 3, false, 333, 3},
        {1e30f, 333, 3, false, 333, 3},
    };
    // Both values are created here because the loop sets them through their pointers; no remote
    // fetch takes part in this test.
    RemoteConfig::carCoinPriceMultipler.Create("CarCoinPriceMultipler", 1.f, false);
    RemoteConfig::carAdPriceMultipler.Create("CarAdPriceMultipler", 1.f, false);
    for (const Case& c : cases) {
        RemoteConfig::carCoinPriceMultipler->SetValue(c.multiplier);
        RemoteConfig::carAdPriceMultipler->SetValue(c.multiplier);
        // Edition, base prices and factors are all set anew in each round, so no case depends on
        // the one before it.
        varnex->isOn = c.varnex;
        ShopCarModel& car = shop->shopCars[1];
        car.defaultCarPriceCoins = c.coins;
        car.defaultCarPriceAds = c.ads;
        EXPECT_EQ(car.CarPriceCoins(), c.priceCoins) << c.multiplier << " x " << c.coins;
        EXPECT_EQ(car.CarPriceAds(), c.priceAds) << c.multiplier << " x " << c.ads;
    }
    // The refused factor must also leave a log line with its key and value, since the price alone
    // would not show that it was ignored.
    EXPECT_TRUE(Logged("\"CarCoinPriceMultipler\" = -1"));
}

TEST_F(ShopFixture, RemoteFixedVideoCountsSetEveryThresholdAndDriveTheVideoScan) {
    // PriceFormulas shows video prices of 0 in the Varnex edition, so the video scan is tried in
    // the standard one.
    varnex->isOn = false;
    Folder folder;
    // With ConstAdAmounts at 1, CarAds and BowlerAds take the place of the authored counts.
    FetchRemote(folder.Write("first.json", R"({"CarAds": 3, "BowlerAds": 4, "ConstAdAmounts": 1})"));
    EXPECT_EQ(ShopCarModel::GreedyAdAmount(), 3);

    ShopCarModel& pricey = shop->shopCars[2];
    ShopCarModel& noVideos = shop->shopCars[1];
    // The authored 7 lies above the fixed 3, and the ball's 1 below lies under its fixed 4, so the
    // two thresholds show a replacement and not a minimum or a maximum.
    pricey.defaultCarPriceAds = 7;
    noVideos.defaultCarPriceAds = 0;
    ShopBowlerModel& ball = shop->shopBowlers[1];
    ball.defaultBowlerPriceAds = 1;
    EXPECT_EQ(pricey.AdThreshold(), 3) << "every ad-priced car needs CarAds videos";
    EXPECT_EQ(ball.AdThreshold(), 4);
    // Two videos fall short of 3 and the third reaches it, so the limit is inclusive. The ball
    // stays locked at 3 because its own count is 4.
    shop->UnlockByTotalAds(2);
    EXPECT_FALSE(pricey.IsAvalible());
    shop->UnlockByTotalAds(3);
    EXPECT_TRUE(pricey.IsAvalible());
    EXPECT_FALSE(noVideos.IsAvalible()) << "a car with no video price is never unlocked by videos";
    EXPECT_FALSE(ball.IsAvalible());
}

TEST_F(ShopFixture, SortedViewsKeepCatalogueOrderOnTies) {
    // Equal names at positions 3 and 7 make a tie that an unstable sort could turn round.
    shop->shopFlags[3].flagName = "Same";
    shop->shopFlags[7].flagName = "Same";
    // The view holds pointers into shopFlags, which is why entries can be found by address; they
    // must not be used after the list is replaced.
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
    // With no files to read, the load reports failure and keeps the list it had.
    EXPECT_FALSE(shop->LoadCatalogue("/nonexistent-folder"));
    EXPECT_EQ(shop->shopCars.size(), cars);

    // A stray value among the entries keeps its place (ids are positions) with defaults; a file that is
    // not an object of lists leaves its list as it was.
    Folder folder;
    // If the stray 5 were dropped, C would move from id 2 to id 1 and take over whatever is stored
    // for car 1.
    folder.Write("shop/cars.json",
                 R"({"cars": [{"carName": "A", "defaultPurchased": true}, 5, {"carName": "C"}]})");
    folder.Write("shop/bowlers.json", "[1, 2]");
    // The text "x" becomes a default flag, and the number among the colours still fills its place,
    // so F ends up with two.
    folder.Write("shop/flags.json", R"({"flags": ["x", {"flagName": "F", "colors": ["#FFFFFF", 3]}]})");
    folder.Write("shop/avatars.json", R"({"avatars": [null]})");
    const size_t balls = shop->shopBowlers.size();
    // False does not mean that nothing changed: cars, flags and avatars are replaced here and only
    // the bowlers keep their old list.
    EXPECT_FALSE(shop->LoadCatalogue(folder.path.string()));
    ASSERT_EQ(shop->shopCars.size(), 3u);
    EXPECT_EQ(shop->shopCars[1].carName, "Car");
    EXPECT_EQ(shop->shopCars[2].carName, "C");
    EXPECT_EQ(shop->shopBowlers.size(), balls);
    ASSERT_EQ(shop->shopFlags.size(), 2u);
    EXPECT_EQ(shop->shopFlags[1].colors.size(), 2u);
    EXPECT_EQ(shop->shopAvatars.size(), 1u);
    EXPECT_TRUE(Logged("entry 1 is not an object"));
    EXPECT_TRUE(Logged("Catalogue file damaged"));
}

// Start-up reads the flags and avatars and paints them while the window opens: the same pictures as
// painted in place, which the shop then takes instead of reading the files again.
TEST_F(ShopFixture, PicturesPaintedAheadAreTheOnesPaintedInPlace) {
    PaintCatalogue(*shop);
    // get() waits for the painting to finish; the entries come from a separate read of the files,
    // not from this shop.
    ShopManager::PictureEntries ahead = PaintCatalogueAhead(DefaultContentDir()).get();
    ASSERT_TRUE(ahead.flagsRead && ahead.avatarsRead);
    ASSERT_EQ(ahead.avatars.size(), shop->shopAvatars.size());
    ASSERT_EQ(ahead.flags.size(), shop->shopFlags.size());
    for (size_t i = 0; i < ahead.avatars.size(); ++i) {
        ASSERT_TRUE(ahead.avatars[i].picture && shop->shopAvatars[i].picture);
        // The two paintings are separate textures, so their pixels are compared and not their
        // pointers.
        EXPECT_EQ(ahead.avatars[i].picture->pixels, shop->shopAvatars[i].picture->pixels) << "avatar " << i;
    }
    for (size_t i = 0; i < ahead.flags.size(); ++i) {
        ASSERT_TRUE(ahead.flags[i].picture && shop->shopFlags[i].picture);
        EXPECT_EQ(ahead.flags[i].picture->pixels, shop->shopFlags[i].picture->pixels) << "flag " << i;
        EXPECT_EQ(ahead.flags[i].flagModel, shop->shopFlags[i].flagModel);
    }
    // Kept before the load, which gets ahead by a non-const pointer and may take its pictures out.
    const TexturePtr firstFlag = ahead.flags.front().picture;
    ASSERT_TRUE(shop->LoadCatalogue(DefaultContentDir(), &ahead));
    // The same pointer, not just equal pixels, proves that the picture was taken over and not
    // painted again.
    EXPECT_EQ(shop->shopFlags.front().picture, firstFlag);
}

TEST_F(ShopFixture, ABadFieldKeepsItsDefaultAndNamesTheFileAndTheKey) {
    Folder folder;
    // Two bad fields surround a good one: priceCoins has the wrong kind and the colour is too
    // short, yet priceAds must still be read.
    const std::string cars =
        folder.Write("shop/cars.json",
                     R"({"cars": [{"carName": "A", "priceCoins": "cheap", "priceAds": 4, "color": "#12"}]})");
    const std::string rewards = folder.Write("level_rewards.json", R"({"rewards": [
        {"type": "CAR", "number": 2, "winsForLevel": 4}, {"type": "GOLD", "number": 50}, 7]})");
    // Lines from SetUp's load are dropped, because the counts at the end must be exactly 1.
    log.clear();
    // The result is not checked: the folder holds only cars.json, and the other lists have no file
    // here.
    shop->LoadCatalogue(folder.path.string());
    ASSERT_EQ(shop->shopCars.size(), 1u);
    // A fresh model supplies the expected values, so a changed default needs no change here.
    const ShopCarModel defaults;
    EXPECT_EQ(shop->shopCars[0].carName, "A");
    EXPECT_EQ(shop->shopCars[0].defaultCarPriceCoins, defaults.defaultCarPriceCoins);
    EXPECT_EQ(shop->shopCars[0].defaultCarPriceAds, 4) << "read under its key in the file";
    EXPECT_TRUE(shop->shopCars[0].color == defaults.color);
    EXPECT_EQ(shop->shopCars[0].shopModel, "buggy");

    LevelRewardManager levels;
    // Damaged entries do not make Load fail; they are logged and filled with defaults.
    ASSERT_TRUE(levels.Load(rewards));
    ASSERT_EQ(levels.rewards.size(), 3u) << "a damaged level keeps its place";
    EXPECT_EQ(levels.rewards[0].type, LevelReward::RewardType::CAR);
    EXPECT_EQ(levels.rewards[0].winsForLevel, 4);
    EXPECT_EQ(levels.rewards[1].type, LevelReward::RewardType::COINS) << "an unknown reward pays coins";
    EXPECT_EQ(levels.rewards[1].number, 50);
    EXPECT_EQ(levels.rewards[2].number, 0);

    struct Case {
        // A reference is enough because both paths outlive the table.
        const std::string& file;
        const char* key;
    };
    const Case cases[] = {{cars, "\"cars[0].priceCoins\""},
                          {cars, "\"cars[0].color\""},
                          {rewards, "\"rewards[1].type\" is not one of COINS, CAR"},
                          {rewards, "\"rewards\" entry 2 is not an object"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // File and key must stand in the same line, and exactly once, so a fault reported twice
        // fails as well.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) {
                                    return l.find(c.file) != std::string::npos &&
                                           l.find(c.key) != std::string::npos;
                                }),
                  1);
    }
}

}  // namespace
}  // namespace td
