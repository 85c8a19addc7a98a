// Progression after matches: the win-streak rule, level-ups with their rewards and arena unlocking, and
// remote values that are kept on the device across launches.
#include <gtest/gtest.h>

#include "economy/level_reward_manager.h"
#include "foundation/remote_values.h"
#include "match/maps_manager.h"
#include "scenarios/game_world.h"
#include "vehicles/game_link.h"

namespace td {
namespace {

using testing_support::GameWorld;
using testing_support::TempFolder;

// Each row sets a streak, reports one finished match and compares streak and level once the
// dialogs are answered. The level-up needs the streak to land exactly on the target of 2: from 1 a
// win gives 2, so the level becomes 2 and the streak restarts at 0, while from 4 it gives 5 and
// the level stays 1.
TEST(Progression, WinStreakRule) {
    struct Case {
        const char* what;
        // Counted from zero, so 0 is first place and 2 is third, the last place that still extends
        // a streak.
        int place;
        int streakBefore;
        bool keepStreak;
        int streakAfter;
        int levelAfter;
    };
    // At level 1 the next level needs the streak of reward entry 2 (2 wins).
    const Case cases[] = {
        {"first place starts a streak", 0, 0, false, 1, 1},
        {"third place still counts", 2, 0, false, 1, 1},
        {"reaching the target levels up", 1, 1, false, 0, 2},
        {"fourth place with a streak, declined", 3, 1, false, 0, 1},
        {"fifth place with no streak changes nothing", 4, 0, false, 0, 1},
        {"a streak beyond the target opens no level-up", 0, 4, false, 5, 1},
    };
    for (const Case& c : cases) {
        // A new world per row keeps the level gained in one case from leaking into the next, as
        // every row expects to start at level 1.
        GameWorld world({.bots = 1, .varnex = false});
        world.gm().SetWinStreak(c.streakBefore);
        world.gm().AfterMatch(c.place <= 2, c.place, 0);
        // The reset question is expected only when there is a streak to lose; a fifth place with a
        // streak of 0 skips this check.
        if (c.streakBefore > 0 && c.place > 2) {
            EXPECT_TRUE(world.flow().IsOpen(Dialog::StreakReset)) << c.what;
        }
        // Answers dialogs until none is left, since the streak and level compared below settle
        // only after the answers: the level-up is confirmed and the streak offer is declined here.
        while (world.AnswerTop()) {
        }
        EXPECT_EQ(world.gm().WinStreak(), c.streakAfter) << c.what;
        EXPECT_EQ(world.gm().currentPlayerLevel, c.levelAfter) << c.what;
    }
}

// Three launches share one data folder. The first earns the level-up without confirming it, the
// second confirms it, and the third shows that it isn't offered again.
TEST(Progression, ALevelUpLeftOpenAtQuitIsOfferedAgainAtTheNextStart) {
    TempFolder folder;
    {
        GameWorld world({.bots = 1, .dataDir = folder.path});
        // One win short of the target, so the single win reported next reaches it and opens the
        // dialog.
        world.gm().SetWinStreak(world.gm().WinStreakForLevel() - 1);
        world.gm().AfterMatch(true, 0, 0);
        ASSERT_TRUE(world.flow().IsOpen(Dialog::LevelUp));
    }  // the game quits with the dialog open
    {
        GameWorld world({.bots = 1, .dataDir = folder.path});
        // Earning a level-up doesn't raise the level; that happens only in ConfirmLevelUp, which
        // also clears the streak. Until then the pending dialog blocks play.
        EXPECT_EQ(world.gm().currentPlayerLevel, 1);
        ASSERT_TRUE(world.flow().IsOpen(Dialog::LevelUp)) << "the earned level-up waits for the player";
        EXPECT_FALSE(world.flow().CanPlay());
        world.flow().ConfirmLevelUp();
        EXPECT_EQ(world.gm().currentPlayerLevel, 2);
        EXPECT_EQ(world.gm().WinStreak(), 0);
    }
    GameWorld world({.bots = 1, .dataDir = folder.path});
    EXPECT_EQ(world.gm().currentPlayerLevel, 2);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::LevelUp)) << "granted once";
}

TEST(Progression, KeepingTheStreakForCoinsInTheVarnexEdition) {
    GameWorld world({.bots = 1});
    world.gm().totalPoints = 80;
    world.gm().SetWinStreak(1);
    // Place 6 is seventh, a loss that puts the streak of 1 at risk. Keeping it costs 50 coins,
    // taking 80 down to 30, which is too little to pay a second time.
    world.gm().AfterMatch(false, 6, 0);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::StreakReset));
    EXPECT_TRUE(world.flow().KeepStreak());
    EXPECT_FALSE(world.flow().IsOpen(Dialog::StreakReset));
    EXPECT_EQ(world.gm().WinStreak(), 1);
    EXPECT_EQ(world.gm().totalPoints, 30);

    // Without the price the dialog closes at once and the streak is gone.
    world.gm().AfterMatch(false, 6, 0);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::StreakReset));
    EXPECT_EQ(world.gm().WinStreak(), 0);
}

// Calls LevelUp directly, without the dialog, until the second arena's minimum level is reached.
// The `level < 2` part makes sure at least one reward is granted and checked.
TEST(Progression, LevelUpGrantsTheRewardAndUnlocksArenas) {
    GameWorld world({.bots = 1});
    LevelRewardManager& rewards = *LevelRewardManager::Instance;
    MapsManager& maps = *MapsManager::Instance;
    ASSERT_GE(maps.maps.size(), 2u);
    const Map& second = maps.maps[1];
    EXPECT_FALSE(second.IsAvalible());
    int level = world.gm().currentPlayerLevel;
    while (level < second.minLevel || level < 2) {
        const int before = world.gm().totalPoints;
        // Looked up before LevelUp, because the reward belongs to the level being entered: going
        // from 1 to 2 pays the entry for level 2.
        const LevelReward* reward = rewards.ForLevel(level + 1);
        ASSERT_NE(reward, nullptr);
        world.gm().LevelUp();
        ++level;
        EXPECT_EQ(world.gm().currentPlayerLevel, level);
        // The new level must already be in the stored data, not just in memory, or a restart would
        // lose it.
        EXPECT_EQ(Data::GetInt("currentPlayerLevel"), level);
        if (reward->type == LevelReward::RewardType::COINS) {
            EXPECT_EQ(world.gm().totalPoints, before + reward->number) << "level " << level;
        }
    }
    EXPECT_TRUE(second.IsAvalible());

    // Beyond the table the last entry repeats.
    EXPECT_EQ(rewards.ForLevel(1000), &rewards.rewards.back());
    // Levels below the table clamp to the first entry. Comparing addresses proves that the entry
    // itself is returned, not an equal copy.
    EXPECT_EQ(rewards.ForLevel(-3), &rewards.rewards.front());
}

TEST(Progression, CoinBoostForCoinsAndItsCooldown) {
    GameWorld world({.bots = 1});
    world.gm().totalPoints = 1500;
    world.gm().ActivateBoost();
    // Paying 1000 of the 1500 coins starts a boost of 300 seconds, and the amount is also recorded
    // as spent.
    EXPECT_FLOAT_EQ(world.gm().boostActiveTime, 300.f);
    EXPECT_EQ(world.gm().totalPoints, 500);
    EXPECT_EQ(world.gm().SpentSC(), 1000);
    const auto next = world.gm().nextBoostTime();
    // A lower bound rather than an exact time, because the clock moves on between the activation
    // and this check.
    EXPECT_GT(next, std::chrono::system_clock::now() + std::chrono::minutes(9));
    // Pressed again before the cooldown: nothing changes.
    world.gm().boostActiveTime = 10.f;
    // Enough coins for another boost, so only the cooldown can refuse it. The remaining time of 10
    // would jump if the boost were restarted.
    world.gm().totalPoints = 2000;
    world.gm().ActivateBoost();
    EXPECT_FLOAT_EQ(world.gm().boostActiveTime, 10.f);
    EXPECT_EQ(world.gm().totalPoints, 2000);
    // Fractions are cut off, not rounded, and seconds are padded to two digits: 65.9 is one minute
    // and 5.9 seconds, shown as 1:05.
    EXPECT_EQ(GameManager::FormatBoostTime(65.9f), "1:05");
    EXPECT_EQ(GameManager::FormatBoostTime(245.f), "4:05");
}

TEST(Progression, TheCoinCounterCountsWithItsSound) {
    GameWorld world({.bots = 1, .audio = true});
    ASSERT_NE(world.sound(), nullptr);
    world.gm().AddFinalCoins(30, "chest");
    // The displayed total lags behind the real one: it moves only as frames run, so it is still 0
    // right after the coins are added.
    EXPECT_EQ(world.gm().totalDisplayedPoints, 0);
    world.Run(2);
    EXPECT_EQ(world.sound()->CountOneShots("coinsCountingStart"), 1);
    EXPECT_EQ(world.sound()->loopCount(), 1u) << "the counting loop runs";
    world.RunSeconds(2);
    EXPECT_EQ(world.gm().totalDisplayedPoints, 30);
    EXPECT_EQ(world.sound()->CountOneShots("coinsCountingStart"), 1) << "started once";
    world.RunSeconds(1);
    EXPECT_EQ(world.sound()->loopCount(), 0u) << "the loop faded out once the counter caught up";
}

TEST(Progression, LevelRewardTableBeyondItsEndAndTheLevelDisplay) {
    GameWorld world({.bots = 1});
    LevelRewardManager& rewards = *LevelRewardManager::Instance;
    // Ten entries; the last pays two chest keys and asks for a streak of 6.
    rewards.rewards.assign(9, LevelReward{2, LevelReward::RewardType::COINS, "coins", 150});
    rewards.rewards.push_back(LevelReward{6, LevelReward::RewardType::TALONS, "keys", 2});
    // Level 12, the next one, already lies past the ten entries, so both its streak and its reward
    // come from the last entry.
    world.gm().currentPlayerLevel = 11;
    EXPECT_EQ(world.gm().WinStreakForLevel(), 6);
    world.gm().LevelUp();
    EXPECT_EQ(world.gm().currentPlayerLevel, 12);
    EXPECT_EQ(Data::GetInt("GatchaTalons", 0), 2) << "level 12 grants the last entry: two keys for the chest";
    EXPECT_EQ(world.gm().WinStreakForLevel(), 6) << "level 13 asks for the last entry's streak";
    // The display texts are refreshed by a frame, not by LevelUp itself.
    world.Run(1);
    EXPECT_EQ(rewards.currentLevelTop, "12\n<size=40%>LEVEL");
    EXPECT_EQ(rewards.nextLevelTop, "13\n<size=40%>LEVEL");
    EXPECT_EQ(rewards.rewardImage, "keys");
    EXPECT_EQ(rewards.coinAmount, "2");

    struct Amount {
        LevelReward::RewardType type;
        int number;
        const char* shown;
    };
    // The amount is left blank for a single coin and for a car, even with a number of 5; larger
    // coin and key amounts are shown.
    for (const Amount& a :
         {Amount{LevelReward::RewardType::COINS, 1, ""}, Amount{LevelReward::RewardType::COINS, 150, "150"},
          Amount{LevelReward::RewardType::TALONS, 2, "2"}, Amount{LevelReward::RewardType::CAR, 5, ""}})
        EXPECT_EQ((LevelReward{3, a.type, "", a.number}.AmountText()), a.shown) << a.number;
}

TEST(Progression, BadLevelRewardIsLoggedAndTheLevelUpGoesOn) {
    GameWorld world({.bots = 1});
    // Filling the whole table with the same entry means level 2 meets this reward whichever slot
    // the lookup picks.
    LevelRewardManager::Instance->rewards.assign(3, LevelReward{2, LevelReward::RewardType::CAR, "", 999});
    world.gm().LevelUp();
    EXPECT_EQ(world.gm().currentPlayerLevel, 2);
    EXPECT_EQ(world.gm().WinStreak(), 0);
}

// The two launches share a data folder but read different remote files. PlayerKillGold stays at
// the stored 15 although the second file says 20, while RoundTime is never stored and so goes from
// 45 to 30.
TEST(Progression, PersistentRemoteValuesAreKeptAndRoundTimeIsNot) {
    TempFolder folder;
    TempFolder config;
    config.Write("first.json", R"({"PlayerKillGold": 15, "RoundTime": 45})");
    config.Write("later.json", R"({"PlayerKillGold": 20, "RoundTime": 30})");
    {
        GameWorld world({.bots = 1, .remoteConfigFile = config.path + "/first.json", .dataDir = folder.path});
        EXPECT_EQ(GameLink::Current().PlayerKillGold(), 15);
        EXPECT_EQ(Data::GetInt("PlayerKillGold"), 15);
        EXPECT_FALSE(Data::KeyExists("RoundTime"));
        ASSERT_TRUE(world.Play());
        // Checked straight after Play, before any frame can count the match time down.
        EXPECT_FLOAT_EQ(world.gm().gameTime, 45.f);
    }
    GameWorld world({.bots = 1, .remoteConfigFile = config.path + "/later.json", .dataDir = folder.path});
    EXPECT_EQ(GameLink::Current().PlayerKillGold(), 15) << "the first remote value stays on the device";
    ASSERT_TRUE(world.Play());
    EXPECT_FLOAT_EQ(world.gm().gameTime, 30.f) << "the match length follows the service at every launch";
}

TEST(Progression, ProfileSurvivesARestart) {
    TempFolder folder;
    {
        GameWorld world({.bots = 1, .dataDir = folder.path});
        ASSERT_TRUE(world.Play());
        world.Run(5);
        world.gm().AddCoins(25);
        world.DestroyAllBots();
        ASSERT_TRUE(world.FinishMatch());
        // The 25 coins added by hand plus 20 that come with the finished match.
        EXPECT_EQ(world.gm().totalPoints, 25 + 20);
        EXPECT_EQ(world.gm().WinStreak(), 1);
        EXPECT_EQ(world.gm().playCount(), 1);
    }
    GameWorld world({.bots = 1, .dataDir = folder.path});
    EXPECT_EQ(world.gm().totalPoints, 45);
    // After a restart the counter starts at the stored total instead of counting up from 0.
    EXPECT_EQ(world.gm().totalDisplayedPoints, 45);
    EXPECT_EQ(world.gm().WinStreak(), 1);
    EXPECT_EQ(world.gm().playCount(), 1);
    // Coins of the current match aren't carried over; they were already moved into the total.
    EXPECT_EQ(world.gm().currentPoints, 0);
}

}  // namespace
}  // namespace td
