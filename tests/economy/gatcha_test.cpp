// The reward chest and the daily reward as a player meets them between matches: keys, the video
// ladder, the cooldown, what a chest can give, and the once-a-day reward, on a clock the tests set.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "content/game_scene.h"
#include "economy/daily_reward_manager.h"
#include "economy/gatcha_controller.h"
#include "economy/level_reward_manager.h"
#include "economy/own_everything.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/match_events.h"
#include "foundation/remote_config.h"
#include "match/game_manager.h"
#include "platform/headless/memory_preferences.h"
#include "services/analytics_manager.h"

namespace td {
namespace {

// Plays the reward chest and the daily reward through an Economy, a scene holding the managers
// they need. Time comes from clockNow, which the tests move by hand, and stored data lives in
// memory. Rewarded videos don't play: the fake keeps the completion callback, and the test decides
// when it runs and whether the video was finished. Keys are earned by LoadAdChest, spent by
// TryOpen, and the prize coins are credited by Claim.
DateTime clockNow;
DateTime FakeNow() {
    return clockNow;
}

// One fresh economy for a test. The constructor replaces static hooks, clocks and stored data, and
// the destructor puts them back to empty, so only one may exist at a time.
struct Economy {
    std::unique_ptr<Scene> scene;
    VarnexManager* varnex = nullptr;
    ShopManager* shop = nullptr;
    GameManager* gm = nullptr;
    GatchaController* chest = nullptr;
    DailyRewardManager* daily = nullptr;
    int videosShown = 0;
    std::function<void(bool)> pendingVideo;

    explicit Economy(bool varnexEdition) {
        // Whole seconds only, so that timer texts such as "4:00:00" come out exact.
        clockNow = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        GatchaController::now = &FakeNow;
        DailyRewardManager::now = &FakeNow;
        Data::Bind(std::make_shared<MemoryPreferences>());
        RemoteConfig::ResetStatics();
        // A fixed seed makes the chest draws the same on each run.
        Random::InitState(11);
        scene = std::make_unique<Scene>("Economy");
        GameObject* o = scene->CreateGameObject("managers");
        varnex = o->AddComponent<VarnexManager>();
        // Set before the shop, the game manager and the chest are added, so whatever they read on
        // being added is already the chosen edition.
        varnex->isOn = varnexEdition;
        shop = o->AddComponent<ShopManager>();
        shop->LoadCatalogue(DefaultContentDir());
        gm = o->AddComponent<GameManager>();
        chest = o->AddComponent<GatchaController>();
        daily = o->AddComponent<DailyRewardManager>();
        o->AddComponent<AnalyticsManager>();  // the analytics vocabulary reports only through it
        RewardedVideo::isAvailable = [] { return true; };
        // Counts the video and keeps its callback without calling it, so a test can look at the
        // state while the video is still pending.
        RewardedVideo::show = [this](const std::string&, std::function<void(bool)> done) {
            ++videosShown;
            pendingVideo = std::move(done);
        };
    }
    ~Economy() {
        // The scene goes first, while the clocks, the video hooks and the preferences that its
        // components may use are still in place.
        scene.reset();
        RewardedVideo::isAvailable = nullptr;
        RewardedVideo::show = nullptr;
        GatchaController::now = nullptr;
        DailyRewardManager::now = nullptr;
        RemoteConfig::ResetStatics();
        Data::Bind(nullptr);
    }
    // The key button with the video watched to the end.
    void WatchKeyVideo() {
        chest->LoadAdChest();
        ASSERT_TRUE(pendingVideo);
        // The callback is taken out and the field cleared before the call, so a video started from
        // inside the callback would be kept, and a later check for a pending video doesn't see
        // this one.
        auto done = std::move(pendingVideo);
        pendingVideo = nullptr;
        done(true);
    }
    void OwnEverything() const { td::OwnEverything(*shop); }
    // Moves the fake clock only; no component runs until a test calls it. A negative duration sets
    // the clock back.
    void Wait(std::chrono::seconds s) { clockNow += s; }
};

TEST(Chest, FirstRunAndTheVideoLadder) {
    Economy e(false);
    EXPECT_EQ(e.chest->GatchaTalons(), 0);
    EXPECT_EQ(e.chest->AdsForTalon(), 0);
    EXPECT_EQ(e.chest->TimerText(), "OPEN NOW");
    EXPECT_EQ(e.chest->KeyButtonText(), "FREE");

    e.chest->LoadAdChest();  // the free key: no video
    EXPECT_EQ(e.videosShown, 0);
    EXPECT_EQ(e.chest->GatchaTalons(), 1);
    EXPECT_EQ(e.chest->TimerText(), "4:00:00");
    // 52 minutes and 15 seconds taken from 4:00:00 leave 3:07:45.
    e.Wait(std::chrono::seconds(52 * 60 + 15));
    EXPECT_EQ(e.chest->TimerText(), "3:07:45");

    // Each rung needs its videos; a key comes when the rung is complete: 1, 2, 3, then 5 for two keys.
    struct Step {
        int videos;
        int keysAfter;
        int ladderAfter;
    };
    // Starts from the free key with the ladder at 1. The rungs of 1, 2 and 3 videos bring the keys
    // to 2, 3 and 4; then 5 videos give two keys, 6 and later 8, and the ladder stays at 5.
    for (Step s : {Step{1, 2, 2}, Step{2, 3, 3}, Step{3, 4, 5}, Step{5, 6, 5}, Step{5, 8, 5}}) {
        const int keysBefore = e.chest->GatchaTalons();
        for (int i = 0; i < s.videos; ++i) {
            // Checked before each video, so a key handed out in the middle of a rung is caught.
            EXPECT_EQ(e.chest->GatchaTalons(), keysBefore) << "no key before the rung is complete";
            e.WatchKeyVideo();
        }
        EXPECT_EQ(e.chest->GatchaTalons(), s.keysAfter);
        EXPECT_EQ(e.chest->AdsForTalon(), s.ladderAfter);
        // The count of watched videos starts again once a rung is paid out.
        EXPECT_EQ(e.chest->GatchaAds(), 0);
    }
    EXPECT_EQ(e.chest->KeyButtonText(), "0/5");
    // A video that did not finish changes nothing.
    e.chest->LoadAdChest();
    // The callback is called with false, as for a video closed early.
    e.pendingVideo(false);
    EXPECT_EQ(e.chest->GatchaAds(), 0);
    EXPECT_EQ(e.chest->GatchaTalons(), 8);
}

TEST(Chest, CooldownForgetsTheWatchedVideosAndOffersAFreeKey) {
    Economy e(false);
    e.chest->LoadAdChest();  // free key, ladder at 1
    e.WatchKeyVideo();       // ladder at 2
    e.WatchKeyVideo();
    e.WatchKeyVideo();  // ladder at 3
    e.WatchKeyVideo();  // one of three watched
    ASSERT_EQ(e.chest->AdsForTalon(), 3);
    ASSERT_EQ(e.chest->GatchaAds(), 1);
    // Three keys by now: the free one, one for the single video and one for the rung of two. The
    // cooldown must not take them away.
    const int keys = e.chest->GatchaTalons();
    // One second short of four hours; the later wait of two seconds puts the clock one second past
    // the limit.
    e.Wait(std::chrono::hours(4) - std::chrono::seconds(1));
    // The cooldown is applied by this call, not by the clock moving, so it has to follow the wait.
    e.chest->InactiveUpdate();
    EXPECT_EQ(e.chest->AdsForTalon(), 3) << "not yet run out";
    e.Wait(std::chrono::seconds(2));
    e.chest->InactiveUpdate();
    EXPECT_EQ(e.chest->AdsForTalon(), 0);
    EXPECT_EQ(e.chest->GatchaAds(), 0);
    EXPECT_EQ(e.chest->KeyButtonText(), "FREE");
    EXPECT_EQ(e.chest->GatchaTalons(), keys);
    // The timer counts a fresh period while the free key waits.
    EXPECT_EQ(e.chest->TimerText(), "4:00:00");
}

TEST(Chest, VarnexKeysCostCoinsAndTheLadderStays) {
    Economy e(true);
    e.chest->LoadAdChest();  // the free key is free here too
    EXPECT_EQ(e.chest->KeyButtonText(), "300");
    e.chest->LoadAdChest();  // no coins: nothing
    EXPECT_EQ(e.chest->GatchaTalons(), 1);
    // 650 coins pay for two keys at 300 and leave 50, so the third of the following presses is
    // refused.
    e.gm->AddFinalCoins(650, "test");
    e.chest->LoadAdChest();
    e.chest->LoadAdChest();
    e.chest->LoadAdChest();
    EXPECT_EQ(e.chest->GatchaTalons(), 3);
    EXPECT_EQ(e.gm->totalPoints, 50);
    // The free key moved the ladder to 1, and bought keys leave it there.
    EXPECT_EQ(e.chest->AdsForTalon(), 1);
    EXPECT_EQ(e.videosShown, 0);
}

TEST(Chest, PoolOfTheFirstAndTheThirdOpening) {
    Economy e(false);
    using Kind = GatchaPoolItem::Kind;
    // Tallies a pool by kind, and for coins by amount as well. Other kinds are counted under
    // amount 0, whichever item they are.
    auto count = [](const std::vector<GatchaPoolItem>& pool) {
        std::map<std::pair<Kind, int>, int> n;
        for (const auto& i : pool)
            ++n[{i.kind, i.kind == Kind::Coins ? i.amount : 0}];
        return n;
    };
    // Works out from the catalogue how many item entries to expect: an item not yet owned adds its
    // gatchaPoolAmount, an owned one adds nothing.
    int missing = 0;
    for (auto& a : e.shop->shopAvatars)
        missing += a.IsAvalible() ? 0 : a.gatchaPoolAmount;
    for (auto& f : e.shop->shopFlags)
        missing += f.IsAvalible() ? 0 : f.gatchaPoolAmount;
    for (auto& c : e.shop->shopCars)
        missing += c.IsAvalible() ? 0 : c.gatchaPoolAmount;
    for (auto& b : e.shop->shopBowlers)
        missing += b.IsAvalible() ? 0 : b.gatchaPoolAmount;
    auto first = e.chest->BuildPool();
    auto n = count(first);
    EXPECT_EQ((n[{Kind::Coins, 500}]), 10);
    EXPECT_EQ((n[{Kind::Coins, 100}]), 0);
    EXPECT_EQ((n[{Kind::Coins, 250}]), 0);
    EXPECT_EQ(static_cast<int>(first.size()), 10 + missing);
    // Avatars come first, in catalogue order, then flags, cars and balls.
    ASSERT_GT(first.size(), 10u);
    // The ten coin entries fill positions 0 to 9, so index 10 is the first item; the size check
    // above guards this access.
    EXPECT_EQ(first[10].kind, Kind::Avatar);
    EXPECT_EQ(first.back().kind, Kind::Bowler);

    // Sets the stored number of rolls directly instead of opening chests. With 3 rolls the pool
    // has 40 + 40 + 10 = 90 coin entries.
    Data::Set("GatchaRolls", 3);
    auto third = count(e.chest->BuildPool());
    EXPECT_EQ((third[{Kind::Coins, 100}]), 40);
    EXPECT_EQ((third[{Kind::Coins, 250}]), 40);
    EXPECT_EQ((third[{Kind::Coins, 500}]), 10);

    // Everything owned: only coins, 500 for the first two chests.
    e.OwnEverything();
    Data::Set("GatchaRolls", 0);
    // With no items left the pool is the ten coin entries alone, and coins carry the id -1 because
    // they refer to nothing in the catalogue.
    EXPECT_EQ(e.chest->BuildPool(), std::vector<GatchaPoolItem>(10, GatchaPoolItem{Kind::Coins, 500, -1}));
}

TEST(Chest, OpeningGivesOnceAndClosingCreditsOnce) {
    Economy e(false);
    // With everything owned and no rolls yet, the pool holds only 500-coin entries, so the prize
    // is certain whatever the draw.
    e.OwnEverything();
    e.chest->SetGatchaTalons(3);
    // Pressing open twice quickly opens one chest and spends one key.
    EXPECT_TRUE(e.chest->TryOpen());
    EXPECT_FALSE(e.chest->TryOpen());
    // The key is spent when the opening starts, not when it ends or is claimed.
    EXPECT_EQ(e.chest->GatchaTalons(), 2);
    EXPECT_EQ(e.chest->GatchaRolls(), 1);
    EXPECT_EQ(e.chest->coinsToAdd, 500);
    EXPECT_EQ(e.gm->totalPoints, 0) << "coins wait for the claim";
    e.chest->AdvanceOpening(0.5f);
    EXPECT_TRUE(e.chest->isOpening);
    // 0.5 and 0.6 add up to 1.1 seconds, past the one-second opening; after 0.5 alone it was still
    // running.
    e.chest->AdvanceOpening(0.6f);
    EXPECT_FALSE(e.chest->isOpening);
    EXPECT_TRUE(e.chest->resultShown);
    // Closing the panel over the result claims; a second claim adds nothing.
    e.chest->Claim();
    e.chest->Claim();
    EXPECT_EQ(e.gm->totalPoints, 500);

    // Closed during the one-second opening: credited once, and the opening never finishes later.
    int results = 0;
    e.chest->onResultShown = [&results] { ++results; };
    ASSERT_TRUE(e.chest->TryOpen());
    e.chest->AdvanceOpening(0.3f);
    // Claiming 0.3 seconds in credits the second 500 at once and cancels the opening.
    e.chest->Claim();
    EXPECT_EQ(e.gm->totalPoints, 1000);
    EXPECT_FALSE(e.chest->isOpening);
    // Enough time for a whole opening. Had the claim left it running, the callback would fire now,
    // showing a result that was already paid.
    e.chest->AdvanceOpening(2.f);
    EXPECT_EQ(results, 0);
    EXPECT_FALSE(e.chest->resultShown);
    EXPECT_TRUE(e.chest->CanOpen()) << "the chest is closed and ready again";
    e.chest->Claim();
    EXPECT_EQ(e.gm->totalPoints, 1000);
}

TEST(Chest, AWonItemIsOwnedAtOnceAndReported) {
    Economy e(false);
    std::vector<std::string> events;
    // Keeps only content_unlock events and joins the values of their first two parameters, so the
    // text after the colon can be checked for the Gatcha source.
    MatchEvents::analytics = [&events](const std::string& ev, const MatchEvents::Params& p) {
        if (ev == "content_unlock") events.push_back(p[0].second + ":" + p[1].second);
    };
    e.chest->SetGatchaTalons(40);
    int items = 0;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(e.chest->TryOpen());
        // Looked at before Claim, so the item has to be owned from the moment the chest is opened;
        // only coins wait.
        if (auto won = e.chest->wonItem) {
            ++items;
            using Kind = GatchaPoolItem::Kind;
            const size_t id = static_cast<size_t>(won->id);
            const bool owned = won->kind == Kind::Avatar ? e.shop->shopAvatars[id].IsAvalible()
                               : won->kind == Kind::Flag ? e.shop->shopFlags[id].IsAvalible()
                               : won->kind == Kind::Car  ? e.shop->shopCars[id].IsAvalible()
                                                         : e.shop->shopBowlers[id].IsAvalible();
            EXPECT_TRUE(owned);
            EXPECT_EQ(e.chest->coinsToAdd, 0);
        }
        // Closes the chest without running the opening time; otherwise the next TryOpen would be
        // refused.
        e.chest->Claim();
    }
    // The hook is static and refers to the local event list, so it is removed before that list
    // goes out of scope.
    MatchEvents::analytics = nullptr;
    EXPECT_GT(items, 0);
    // One unlock event for each item won: coin prizes report none and no item is reported twice.
    EXPECT_EQ(static_cast<int>(events.size()), items);
    for (const auto& ev : events)
        EXPECT_NE(ev.find(":Gatcha"), std::string::npos) << ev;
}

TEST(Chest, LevelRewardKeysLandInTheChest) {
    Economy e(false);
    LevelReward keys;
    keys.type = LevelReward::RewardType::TALONS;
    keys.number = 2;
    // The reward is given no chest, so it has to find the one in the scene by itself.
    keys.Claim();
    EXPECT_EQ(e.chest->GatchaTalons(), 2);
}

TEST(DailyReward, OncePerDayFromTheClaim) {
    Economy e(false);
    EXPECT_TRUE(e.daily->IsDailyRewardDue()) << "first start";
    // The video code asks about the daily reward through this hook, so it must be set and must
    // agree with the manager.
    EXPECT_TRUE(RewardedVideo::isDailyRewardDue && RewardedVideo::isDailyRewardDue());
    EXPECT_EQ(e.daily->rewardCoinsText, "2500");
    EXPECT_EQ(e.daily->rewardKeysText, "2");
    EXPECT_TRUE(e.daily->ClaimDailyReward());
    EXPECT_EQ(e.gm->totalPoints, 2500);
    EXPECT_EQ(e.chest->GatchaTalons(), 2);
    EXPECT_FALSE(e.daily->IsDailyRewardDue());
    // A second claim is refused and changes nothing.
    EXPECT_FALSE(e.daily->ClaimDailyReward());
    EXPECT_EQ(e.gm->totalPoints, 2500);
    // Not a calendar day: 24 hours from the claim.
    e.Wait(std::chrono::hours(23) + std::chrono::minutes(59));
    EXPECT_FALSE(e.daily->IsDailyRewardDue());
    // The clock set back does not make it due.
    e.Wait(-std::chrono::hours(72));
    EXPECT_FALSE(e.daily->IsDailyRewardDue());
    // The waits since the claim add up to 23:59 - 72:00 + 72:02 = 24:01, one minute past the full
    // day.
    e.Wait(std::chrono::hours(72) + std::chrono::minutes(2));
    EXPECT_TRUE(e.daily->IsDailyRewardDue());
}

TEST(DailyReward, RemoteAmountAndADamagedStoredTime) {
    Economy e(false);
    // Stands in for a damaged preference. It must read as no stored time, or the player could be
    // locked out of the reward.
    Data::Set("DailyRewardNext", "not a time");
    EXPECT_TRUE(e.daily->IsDailyRewardDue()) << "an unreadable time reads as absent";
    e.daily->dailyCoins->SetValue(4000);
    // The displayed texts are refreshed by this call after the remote value has changed; the claim
    // below must pay the same 4000.
    e.daily->UpdateDisplayedData();
    EXPECT_EQ(e.daily->rewardCoinsText, "4000");
    EXPECT_TRUE(e.daily->ClaimDailyReward());
    EXPECT_EQ(e.gm->totalPoints, 4000);
}

}  // namespace
}  // namespace td
