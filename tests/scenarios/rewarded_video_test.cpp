// Rewarded videos in the standard edition, through the match flow a player takes: the revive, the
// coins multiplied by four and the kept win streak each play a (scripted) video, grant their reward
// only when it was earned, and count toward the video unlocks; the Varnex edition counts nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/ads_manager.h"
#include "economy/shop_manager.h"
#include "match/powerup_manager.h"
#include "platform/headless/scripted_ads.h"
#include "scenarios/game_world.h"
#include "services/ad_manager.h"
#include "ui/menu_screens.h"

namespace td {
namespace {

using testing_support::GameWorld;
using Event = ScriptedAds::Event;

// A video watched to its end, and one closed after a moment.
const std::vector<ScriptedAds::Step> kWatched = {
    {Event::Opened, 0}, {Event::Ended, 0.4}, {Event::Rewarded, 0.4}, {Event::Closed, 0.5}};
const std::vector<ScriptedAds::Step> kClosedEarly = {{Event::Opened, 0}, {Event::Closed, 0.3}};

struct VideoWorld {
    std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
    std::unique_ptr<GameWorld> world;
    std::vector<std::string> events;  // analytics event names with their first parameter

    explicit VideoWorld(bool varnex = false) {
        AdManager::BindProvider(ads);
        world = std::make_unique<GameWorld>(testing_support::WorldOptions{.bots = 2, .varnex = varnex});
        MatchEvents::analytics = [this](const std::string& e, const MatchEvents::Params& p) {
            events.push_back(e + (p.empty() ? "" : ":" + p.back().second));
        };
    }
    ~VideoWorld() {
        MatchEvents::analytics = nullptr;
        world.reset();
        AdManager::BindProvider(nullptr);
    }
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
};

TEST(RewardedVideos, ReviveCoinsAndStreakAreGrantedThroughOneMatch) {
    VideoWorld v;
    GameWorld& world = *v.world;
    ASSERT_TRUE(world.Play());
    world.Run(10);

    // Down: the revive plays a video to its end and the car drives again.
    world.playerCar()->Destruct(true);
    world.RunSeconds(2.1);
    ASSERT_TRUE(world.flow().ReviveOffered());
    v.ads->scripts = {kWatched};
    ASSERT_TRUE(world.flow().AcceptRevive());
    world.RunSeconds(0.6);
    EXPECT_EQ(v.ads->placements.back(), "play_revive");
    EXPECT_EQ(world.gm().state, GameState::Idle) << "the countdown before driving on";
    world.RunSeconds(3.1);
    EXPECT_EQ(world.gm().state, GameState::Playing);
    EXPECT_TRUE(world.playerCar()->gameObject()->activeSelf());

    // The match ends with coins on the counter: the video multiplies them by four.
    world.gm().AddCoins(10);
    world.playerCar()->Destruct(true);
    world.RunSeconds(2.5);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::Revive)) << "one revive per match";
    ASSERT_TRUE(world.flow().IsOpen(Dialog::Defeat));
    world.flow().CloseResults();
    ASSERT_TRUE(world.flow().IsOpen(Dialog::CoinOverlay));
    const int before = world.gm().currentPoints;
    ASSERT_GT(before, 0);
    ASSERT_TRUE(world.flow().MultiplyCoins());
    world.RunSeconds(0.6);
    EXPECT_EQ(world.gm().currentPoints, before * 4);
    EXPECT_EQ(v.ads->placements.back(), "multi_coins");
    world.flow().ClaimCoins();
    EXPECT_EQ(world.gm().totalPoints, before * 4);

    // A match left midway counts as lost: with a streak, the video keeps it.
    while (world.AnswerTop()) {
    }
    world.gm().SetWinStreak(1);
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.flow().PressBack();
    world.flow().BackToMenu();
    ASSERT_TRUE(world.flow().IsOpen(Dialog::StreakReset));
    ASSERT_TRUE(world.flow().KeepStreak());
    world.RunSeconds(0.6);
    EXPECT_EQ(v.ads->placements.back(), "keep_win_streak");
    EXPECT_FALSE(world.flow().IsOpen(Dialog::StreakReset));
    EXPECT_EQ(world.gm().WinStreak(), 1);

    // Three counted videos, by context, each reported to analytics.
    EXPECT_EQ(AdsManager::Instance->totalAds, 3);
    EXPECT_EQ(Data::GetInt("totalAds", 0), 3);
    EXPECT_EQ(AdsManager::GetRewarded("continue"), 1);
    EXPECT_EQ(AdsManager::GetRewarded("payout"), 2);
    EXPECT_EQ(v.Count("ad_watch:continue"), 1);
    EXPECT_EQ(v.Count("ad_watch:payout"), 2);
}

TEST(RewardedVideos, TheBoostStartsForAVideoAndWaitsSixMinutes) {
    VideoWorld v;
    GameManager& gm = v.world->gm();
    v.ads->scripts = {kClosedEarly, kWatched};
    gm.ActivateBoost();
    v.world->RunSeconds(1.0);
    EXPECT_FALSE(gm.IsCashBoosted()) << "a video closed early starts nothing";
    gm.ActivateBoost();
    v.world->RunSeconds(1.0);
    EXPECT_EQ(v.ads->placements, (std::vector<std::string>{"booster", "booster"}));
    EXPECT_TRUE(gm.IsCashBoosted());
    const auto wait = gm.nextBoostTime() - std::chrono::system_clock::now();
    EXPECT_NEAR(std::chrono::duration<double>(wait).count(), 360.0, 5.0);
    EXPECT_EQ(AdsManager::GetRewarded("cash"), 1);
}

TEST(RewardedVideos, AVideoClosedEarlyGrantsNothing) {
    VideoWorld v;
    GameWorld& world = *v.world;
    ASSERT_TRUE(world.Play());
    world.Run(10);
    world.playerCar()->Destruct(true);
    world.RunSeconds(2.1);
    v.ads->scripts = {kClosedEarly};
    ASSERT_TRUE(world.flow().AcceptRevive());
    world.RunSeconds(1.0);
    EXPECT_EQ(world.gm().state, GameState::Dead);
    EXPECT_TRUE(world.flow().IsOpen(Dialog::Defeat));
    EXPECT_EQ(AdsManager::Instance->totalAds, 0);
    EXPECT_EQ(AdsManager::GetRewarded("continue"), 0);
}

TEST(RewardedVideos, CountedVideosUnlockCarsAtTheirPriceEachOnce) {
    VideoWorld v;
    ShopManager& shop = *ShopManager::Instance;
    for (auto& c : shop.shopCars)
        c.defaultCarPriceAds = 0;
    for (auto& b : shop.shopBowlers)
        b.defaultBowlerPriceAds = 0;
    std::vector<ShopCarModel*> locked;
    for (auto& c : shop.shopCars)
        if (!c.IsAvalible()) locked.push_back(&c);
    ASSERT_GE(locked.size(), 2u);
    ShopCarModel& two = *locked[0];
    ShopCarModel& four = *locked[1];
    two.defaultCarPriceAds = 2;
    four.defaultCarPriceAds = 4;

    // A video for powerups does not count.
    auto* powerups = v.world->scene->CreateGameObject("PowerupShop")->AddComponent<PowerupShopScreen>();
    v.ads->scripts = {kWatched};
    const int shields = PowerupManager::GetCount(PowerupType::SHIELD);
    ASSERT_TRUE(powerups->TryBuyAd(PowerupType::SHIELD));
    v.world->RunSeconds(1.0);
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::SHIELD),
              shields + PowerupShopScreen::PowerupAdQuantity());
    EXPECT_EQ(AdsManager::Instance->totalAds, 0);

    // Counted videos from any placement (the chest's here).
    const std::vector<std::pair<bool, bool>> ownedAfter = {
        {false, false}, {true, false}, {true, false}, {true, true}};
    for (size_t i = 0; i < ownedAfter.size(); ++i) {
        ASSERT_TRUE(RewardedVideo::Show("gatcha", [](bool earned) {
            if (earned) AdsManager::Report("gatcha");
        }));
        v.world->RunSeconds(1.0);
        EXPECT_EQ(two.IsAvalible(), ownedAfter[i].first) << "video " << i + 1;
        EXPECT_EQ(four.IsAvalible(), ownedAfter[i].second) << "video " << i + 1;
    }
    EXPECT_EQ(v.Count("content_unlock:Ads"), 2) << "each unlock reported once";
    EXPECT_EQ(AdsManager::GetRewarded("gatcha"), 4);
}

TEST(RewardedVideos, TheVarnexEditionCountsNothing) {
    VideoWorld v(true);
    AdsManager::Report("gatcha");
    AdsManager::Report("continue");
    EXPECT_EQ(AdsManager::Instance->totalAds, 0);
    EXPECT_EQ(Data::GetInt("totalAds", 0), 0);
    EXPECT_EQ(AdsManager::GetRewarded("gatcha"), 0);
    EXPECT_EQ(v.Count("ad_watch:gatcha"), 0);
}

}  // namespace
}  // namespace td
