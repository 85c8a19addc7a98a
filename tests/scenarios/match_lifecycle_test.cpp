// Whole matches headless: how a match ends, the revive offer, leaving, coins and the win streak, as a
// player sees them through the flow the screens drive.
#include <gtest/gtest.h>

#include <algorithm>

#include "economy/varnex_manager.h"
#include "match/kill_zone.h"
#include "match/maps_manager.h"
#include "match/powerup_manager.h"
#include "platform/physics.h"
#include "presentation/background_music.h"
#include "scenarios/game_world.h"
#include "vehicles/car_controller.h"
#include "vehicles/game_link.h"

namespace td {
namespace {

using testing_support::GameWorld;
using testing_support::WorldOptions;

// Follows the coins of one match through every stage: earned while playing, raised by the place
// bonus when the results close, and moved to the stored total when they are claimed. The cars are
// parked so that no kill ends the match before the clock does.
TEST(MatchLifecycle, ClockRunsOutAndTheCoinsAreBanked) {
    GameWorld world({.bots = 2});
    ASSERT_EQ(world.gm().state, GameState::Menu);
    ASSERT_TRUE(world.Play());
    EXPECT_EQ(world.gm().state, GameState::Playing);
    EXPECT_FLOAT_EQ(world.gm().gameTime, 60.f);
    // The player and two bots; the player comes first in the list.
    ASSERT_EQ(world.match().players.size(), 3u);
    EXPECT_TRUE(world.match().players.front()->isPlayer);
    // Every car stays parked apart, the player's shielded in the middle, so the clock decides the match.
    world.playerCar()->carPower = 0.f;
    // It keeps its heading: turned around, it would land on its own ball.
    world.playerCar()->_rigidBody->Teleport(Vector3(0.f, 1.f, 0.f),
                                            world.playerCar()->transform()->rotation());
    // The speed is cleared as well as the position set, or what the car had picked up since the
    // start could carry it out of its place.
    world.playerCar()->_rigidBody->SetVelocity(Vector3(0.f));
    // The bots go to x = -4 and x = 4, both at z = 4: eight units from each other and about 5.7
    // from the player in the middle.
    float side = -4.f;
    for (auto& p : world.match().players) {
        if (p->isPlayer || !p->car) continue;
        p->car->carPower = 0.f;
        p->car->_rigidBody->Teleport(Vector3(side, 1.f, 4.f), IdentityRotation());
        p->car->_rigidBody->SetVelocity(Vector3(0.f));
        side += 8.f;
    }
    // No type is set, so this relies on a default Powerup being a shield, as the ShieldActive
    // check below expects.
    Powerup shield;
    shield.infinite = true;
    world.playerCar()->ApplyPowerup(shield);
    world.gm().AddCoins(7);
    std::vector<std::string> logs;
    const auto sink = Log::AddSink([&logs](LogLevel, const std::string& line) { logs.push_back(line); });
    world.RunUntil(
        [&] {
            // The condition doubles as a hook while the match runs: a shield that was used up is
            // put back before the state is looked at.
            if (!world.playerCar()->ShieldActive()) world.playerCar()->ApplyPowerup(shield);
            return world.gm().state != GameState::Playing;
        },
        4000);
    ASSERT_EQ(world.gm().state, GameState::MatchEnd);
    // The result window opens some frames after the state has changed, so it gets a wait of its
    // own.
    world.RunUntil([&] { return world.flow().IsOpen(Dialog::Victory); }, 200);
    Log::RemoveSink(sink);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::Victory));
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Game won!"), logs.end());
    // The place is read now because claiming the coins later ends the match, and currentMatch is
    // null from then on.
    const int place = world.match().PlayerPlace();
    const int earned = world.gm().currentPoints;  // 7 and whatever the parked ball earned
    EXPECT_GE(earned, 7);
    world.flow().CloseResults();
    ASSERT_TRUE(world.flow().IsOpen(Dialog::CoinOverlay));
    // Places count from 0: first pays 5 * 4 = 20, then 15, 10 and 5 for place 3, and nothing
    // beyond that.
    const int bonus = place <= 3 ? 5 * (4 - place) : 0;
    EXPECT_EQ(world.gm().currentPoints, earned + bonus);
    world.flow().ClaimCoins();
    // The fresh data folder starts with a total of 0, so the total equals exactly what this match
    // brought.
    EXPECT_EQ(world.gm().totalPoints, earned + bonus);
    EXPECT_EQ(world.gm().currentPoints, 0);
    EXPECT_EQ(world.gm().state, GameState::Menu);
    EXPECT_EQ(world.gm().currentMatch, nullptr);
    EXPECT_NE(world.playerCar(), nullptr) << "the menu scene has a new player car";
}

// Having one car left ends a match only once a fortieth of its time has passed. With 60 seconds
// that is 1.5 seconds, so the end is due when timeLeft drops below 58.5.
TEST(MatchLifecycle, EveryBotDownEarlyEndsOnlyAfterTheFirstFortieth) {
    GameWorld world({.bots = 3});
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.DestroyAllBots();
    // One frame gives the end check a chance to fire too early; only six frames of the match have
    // run by now.
    world.Run(1);
    const float gameTime = world.gm().gameTime;
    EXPECT_EQ(world.gm().state, GameState::Playing) << "all bots down in the first 2.5 % ends nothing";
    world.RunUntil([&] { return world.gm().state != GameState::Playing; }, 500);
    EXPECT_EQ(world.gm().state, GameState::MatchEnd);
    EXPECT_EQ(world.flow().endReason, EndReason::LastCar);
    // For a 60-second match the two bounds leave a window from 58.45 to 58.5 seconds.
    EXPECT_LT(world.gm().timeLeft, gameTime * 0.975f);
    EXPECT_GT(world.gm().timeLeft, gameTime * 0.975f - 0.05f) << "it ends on the first frame allowed";
}

// With no bots the player is the last car from the first frame on, yet the match still ends in the
// normal way, without waiting for the clock.
TEST(MatchLifecycle, WithoutBotsThePlayerIsTheLastCar) {
    GameWorld world({.bots = 0});
    ASSERT_TRUE(world.Play());
    const float gameTime = world.gm().gameTime;
    world.RunUntil([&] { return world.gm().state != GameState::Playing; }, 500);
    EXPECT_EQ(world.gm().state, GameState::MatchEnd);
    EXPECT_EQ(world.flow().endReason, EndReason::LastCar);
    EXPECT_GT(world.gm().timeLeft, gameTime * 0.975f - 0.05f);
}

TEST(MatchLifecycle, TheMatchEndSoundsAndTheMusicStepsBack) {
    GameWorld world({.bots = 1, .audio = true});
    ASSERT_NE(world.sound(), nullptr);
    ASSERT_NE(BackgroundMusic::Instance, nullptr);
    ASSERT_TRUE(world.Play());
    world.Run(5);
    // Cutting the clock to a twentieth of a second brings on the end by time without playing the
    // whole match.
    world.gm().timeLeft = 0.05f;
    world.RunUntil([&] { return world.gm().state == GameState::MatchEnd; }, 50);
    ASSERT_EQ(world.gm().state, GameState::MatchEnd);
    EXPECT_EQ(world.sound()->CountOneShots("gameWon"), 1);
    EXPECT_FLOAT_EQ(BackgroundMusic::Instance->targetVolume(), 0.3f);
    // A tenth of a second more than the three seconds after which the music returns.
    world.RunSeconds(3.1);
    EXPECT_FLOAT_EQ(BackgroundMusic::Instance->targetVolume(), 1.f) << "full volume three seconds later";
}

TEST(MatchLifecycle, ThePlayersDeathSounds) {
    GameWorld world({.bots = 1, .audio = true});
    ASSERT_NE(world.sound(), nullptr);
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.playerCar()->Destruct(true);
    // The counts must be exactly one, so a sound started again on the second frame would fail as
    // well.
    world.Run(2);
    EXPECT_EQ(world.sound()->CountOneShots("gameLostSfx"), 1);
    EXPECT_EQ(world.sound()->CountOneShots("gameLostTimer"), 1);
}

TEST(MatchLifecycle, ReviveIsOfferedOnceAndNotLate) {
    GameWorld world({.bots = 2});
    world.gm().totalPoints = 500;  // the Varnex edition pays revives with coins
    ASSERT_TRUE(world.Play());
    world.Run(10);
    // Death alone opens no window while a revive can still be offered: the state turns to Dead at
    // once, and the offer follows about two seconds later.
    world.playerCar()->Destruct(true);
    EXPECT_EQ(world.gm().state, GameState::Dead);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::Defeat));
    world.RunSeconds(2.1);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::Revive));
    EXPECT_TRUE(world.flow().ReviveOffered());
    ASSERT_TRUE(world.flow().AcceptRevive());
    // A revive costs 50 coins, taken from the stored total: 500 becomes 450.
    EXPECT_EQ(world.gm().totalPoints, 450);
    EXPECT_EQ(world.gm().state, GameState::Idle);
    EXPECT_TRUE(world.playerCar()->gameObject()->activeSelf());
    // The revived car stands in the Idle state for three seconds before play goes on.
    world.RunSeconds(3.1);
    EXPECT_EQ(world.gm().state, GameState::Playing);

    // A second death in the same match: no offer, the defeat list at once.
    world.playerCar()->Destruct(true);
    EXPECT_EQ(world.gm().state, GameState::Dead);
    EXPECT_TRUE(world.flow().IsOpen(Dialog::Defeat));
    // Longer than the 2.1 seconds after which the first offer was open, so a late second one would
    // show.
    world.RunSeconds(2.5);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::Revive));
}

// Here the window opens although ReviveOffered is false, so an open Revive window does not mean
// that accepting it will work.
TEST(MatchLifecycle, StandardEditionOffersTheReviveButHasNoVideoYet) {
    GameWorld world({.bots = 2, .varnex = false});
    ASSERT_TRUE(world.Play());
    world.Run(10);
    world.playerCar()->Destruct(true);
    world.RunSeconds(2.1);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::Revive));
    EXPECT_FALSE(world.flow().ReviveOffered());
    EXPECT_FALSE(world.flow().AcceptRevive()) << "no rewarded video is available";
    EXPECT_TRUE(world.match().hasPlayerUsedRespawn) << "asking uses up the match's revive";
    world.RunSeconds(5.1);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::Revive)) << "the decision countdown ran out";
    EXPECT_TRUE(world.flow().IsOpen(Dialog::Defeat));
}

TEST(MatchLifecycle, TheReviveOfferWaitsForTheVideosAnswer) {
    // Each answer gets a world of its own, since the revive can be used only once in a match.
    for (const bool earned : {true, false}) {
        GameWorld world({.bots = 2, .varnex = false});
        // A video that answers later, like a real one.
        std::function<void(bool)> pending;
        // The hooks are set after the world is built, because its constructor clears them.
        RewardedVideo::isAvailable = [] { return true; };
        // The callback is kept instead of called, which leaves the offer open until the test
        // answers it.
        RewardedVideo::show = [&](const std::string& placement, std::function<void(bool)> done) {
            EXPECT_EQ(placement, "play_revive");
            pending = std::move(done);
        };
        ASSERT_TRUE(world.Play());
        world.Run(10);
        world.playerCar()->Destruct(true);
        world.RunSeconds(2.1);
        ASSERT_TRUE(world.flow().IsOpen(Dialog::Revive));
        ASSERT_TRUE(world.flow().AcceptRevive());
        // Six seconds outlast the countdown, which closes an unanswered offer within 5.1 seconds
        // in the test before.
        world.RunSeconds(6);
        world.flow().DeclineRevive();  // back pressed while the video plays
        EXPECT_TRUE(world.flow().IsOpen(Dialog::Revive)) << "neither the countdown nor back ends the offer";
        EXPECT_FALSE(world.flow().IsOpen(Dialog::Defeat));
        ASSERT_TRUE(pending);
        // The answer settles the offer at once: true revives the car and leads through the Idle
        // pause back to play, false opens the defeat list.
        pending(earned);
        if (earned) {
            EXPECT_EQ(world.gm().state, GameState::Idle);
            EXPECT_TRUE(world.playerCar()->gameObject()->activeSelf());
            world.RunSeconds(3.1);
            EXPECT_EQ(world.gm().state, GameState::Playing);
        } else {
            EXPECT_EQ(world.gm().state, GameState::Dead);
            EXPECT_TRUE(world.flow().IsOpen(Dialog::Defeat));
        }
    }
}

TEST(MatchLifecycle, TheFirstMatchInEachControlModeShowsItsTutorial) {
    GameWorld world({.bots = 1});
    struct Step {
        int storedMode;
        bool due;
        ControlMode mode;
    };
    // Joystick first, again, then tap, then the swipe mode a stored value can still hold.
    const Step steps[] = {{0, true, ControlMode::Joystick},
                          {0, false, ControlMode::Joystick},
                          {1, true, ControlMode::Tap},
                          {2, true, ControlMode::Swipe}};
    // All steps share one world because the tutorial marks are kept in its stored data; a new
    // world would start in a fresh folder and show each tutorial again.
    for (const Step& step : steps) {
        // As the settings screen does: stored, and handed to the player's controller.
        Data::Set("ControlMode", step.storedMode);
        // The player's car already exists in the menu, so its controller is given the mode
        // directly besides the stored value.
        if (CarController* c = GameLink::PlayerController())
            c->controlMode = static_cast<ControlMode>(step.storedMode);
        ASSERT_TRUE(world.Play());
        EXPECT_EQ(world.flow().tutorialDue, step.due) << step.storedMode;
        EXPECT_EQ(world.flow().tutorialMode, step.mode) << step.storedMode;
        // The value is still 1 after the second joystick match, so it marks that the tutorial was
        // shown and does not count matches.
        EXPECT_EQ(Data::GetInt(std::string("TutorialMatches_") + MatchFlow::ControlModeName(step.mode), 0),
                  1);
        if (step.storedMode == 0) {
            EXPECT_EQ(Data::GetInt("TutorialMatches_Tap", 0), 0) << "a joystick match leaves the tap mark";
        }
        // Leaves the match and then answers every open window, so that the next step can press
        // play from a clear menu.
        world.flow().PressBack();
        world.flow().BackToMenu();
        while (world.AnswerTop()) {
        }
    }
}

// The limit itself is refused: of 60 seconds, 18 left still brings the offer, while exactly 15 or
// only 6 do not.
TEST(MatchLifecycle, NoReviveWithLessThanAQuarterOfTheTimeLeft) {
    struct Case {
        float fractionLeft;
        bool offered;
    };
    for (const Case c : {Case{0.30f, true}, Case{0.25f, false}, Case{0.10f, false}}) {
        GameWorld world({.bots = 1});
        // Enough coins for the price, so only the time left can rule the offer out.
        world.gm().totalPoints = 500;
        ASSERT_TRUE(world.Play());
        world.Run(5);
        world.gm().timeLeft = world.gm().gameTime * c.fractionLeft;
        world.playerCar()->Destruct(true);
        world.RunSeconds(2.2);
        EXPECT_EQ(world.flow().IsOpen(Dialog::Revive), c.offered) << c.fractionLeft;
        // Without an offer the defeat list has to be open instead; one of the two windows must
        // show in each case.
        EXPECT_EQ(world.flow().IsOpen(Dialog::Defeat), !c.offered) << c.fractionLeft;
    }
}

TEST(MatchLifecycle, DeclinedReviveLeadsToTheDefeatListAndALostMatch) {
    GameWorld world({.bots = 2});
    world.gm().SetWinStreak(2);
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.gm().AddCoins(10);
    // The ten coins just added are not banked yet, so the stored total is 0, below the price of
    // 50.
    world.playerCar()->Destruct(true);
    // In the Varnex edition a player without the revive price is not offered one.
    EXPECT_TRUE(world.flow().IsOpen(Dialog::Defeat));
    world.flow().CloseResults();
    ASSERT_TRUE(world.flow().IsOpen(Dialog::CoinOverlay));
    EXPECT_EQ(world.gm().currentPoints, 10) << "a lost match earns no place bonus";
    world.flow().ClaimCoins();
    EXPECT_EQ(world.gm().totalPoints, 10);
    EXPECT_EQ(world.gm().state, GameState::Menu);
}

TEST(MatchLifecycle, LeavingCountsAsFifthPlaceAndBanksNothing) {
    GameWorld world({.bots = 2, .varnex = false});
    world.gm().SetWinStreak(1);
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.gm().AddCoins(30);
    // Back during play does not leave at once: it halts the match in the Idle state and asks
    // first.
    world.flow().PressBack();
    EXPECT_EQ(world.gm().state, GameState::Idle);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::LeaveMatch));
    world.flow().BackToMenu();
    EXPECT_EQ(world.gm().state, GameState::Menu);
    EXPECT_EQ(world.gm().totalPoints, 0);
    EXPECT_EQ(world.gm().currentPoints, 30) << "unbanked coins wait for the next match";
    // Leaving is ranked as fifth place although only three cars take part, which puts the streak
    // of 1 at risk.
    ASSERT_TRUE(world.flow().IsOpen(Dialog::StreakReset)) << "fifth place with a streak offers keeping it";
    world.flow().DeclineKeepStreak();
    EXPECT_EQ(world.gm().WinStreak(), 0);

    // The next match adds its coins to the waiting ones.
    ASSERT_TRUE(world.Play());
    world.Run(5);
    world.gm().AddCoins(10);
    world.flow().PressBack();
    // Answering the question with a return to the game resumes the same match, and the ten coins
    // stay with it.
    world.flow().BackToGame();
    EXPECT_EQ(world.gm().state, GameState::Playing);
    world.playerCar()->Destruct(true);
    ASSERT_TRUE(world.FinishMatch());
    // The 30 waiting coins and the 10 of this match; the lost match adds no place bonus.
    EXPECT_EQ(world.gm().totalPoints, 40);
}

TEST(MatchLifecycle, CoinBoostDoublesKillsAndThePlaceBonus) {
    GameWorld world({.bots = 1});
    ASSERT_TRUE(world.Play());
    world.Run(5);
    // 300 seconds outlast the whole match, so the boost is still running when the place bonus is
    // paid.
    world.gm().boostActiveTime = 300.f;
    world.gm().AddCoins(10);
    EXPECT_EQ(world.gm().currentPoints, 20);
    // This wipe-out is credited to nobody, so it adds no kill coins and the sum stays at 20 until
    // the bonus.
    world.DestroyAllBots();
    world.RunUntil([&] { return world.flow().IsOpen(Dialog::Victory); }, 500);
    ASSERT_TRUE(world.flow().IsOpen(Dialog::Victory));
    ASSERT_EQ(world.match().PlayerPlace(), 0);
    world.flow().CloseResults();
    EXPECT_EQ(world.gm().currentPoints, 20 + 2 * 20) << "first place pays 20, doubled";
    world.flow().ClaimCoins();
    // 20 from the match and 40 from the bonus; claiming moves the sum over without doubling it
    // again.
    EXPECT_EQ(world.gm().totalPoints, 60);
}

TEST(MatchLifecycle, PowerupStockIsOfferedAndSpentOnlyWhenApplied) {
    GameWorld world({.bots = 1});
    PowerupManager::SetCount(PowerupType::SHIELD, 1);
    // Play succeeds although the match does not run yet: with a powerup in stock it waits in the
    // Idle state for the player's choice.
    ASSERT_TRUE(world.Play());
    ASSERT_TRUE(world.flow().IsOpen(Dialog::PowerupOffer));
    EXPECT_EQ(world.gm().state, GameState::Idle);
    const float timeLeft = world.gm().timeLeft;
    world.Run(50);
    EXPECT_FLOAT_EQ(world.gm().timeLeft, timeLeft) << "the clock stands while the offer is open";
    world.flow().ChoosePowerup(PowerupType::MACHINEGUN);  // no stock: nothing happens
    EXPECT_TRUE(world.flow().IsOpen(Dialog::PowerupOffer));

    // Without a catalogue entry nothing can be applied, so nothing is spent.
    std::vector<Powerup> catalogue = PowerupManager::Instance->powerups;
    // The emptied catalogue separates the two conditions: the shield is in stock, but there is no
    // entry to apply. The stock must stay at 1 and the window open so that the player can choose
    // again.
    PowerupManager::Instance->powerups.clear();
    world.flow().ChoosePowerup(PowerupType::SHIELD);
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::SHIELD), 1);
    EXPECT_TRUE(world.flow().IsOpen(Dialog::PowerupOffer));

    // The saved entries go back in, because the same choice has to succeed now and take the one
    // shield out of stock.
    PowerupManager::Instance->powerups = catalogue;
    world.flow().ChoosePowerup(PowerupType::SHIELD);
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::SHIELD), 0);
    EXPECT_FALSE(world.flow().IsOpen(Dialog::PowerupOffer));
    EXPECT_EQ(world.gm().state, GameState::Playing);
    EXPECT_TRUE(world.playerCar()->ShieldActive());
    world.playerCar()->Destruct(true);
    // Plays the lost match through to an empty menu, which the next Play needs.
    world.FinishMatch();

    // With the last shield spent the next match offers nothing.
    ASSERT_TRUE(world.Play());
    EXPECT_FALSE(world.flow().IsOpen(Dialog::PowerupOffer));
    EXPECT_EQ(world.gm().state, GameState::Playing);
}

// A round of 0 seconds from the remote configuration must not reach the match, which keeps the
// default of 60.
TEST(MatchLifecycle, ShortRemoteRoundTimeIsRefused) {
    testing_support::TempFolder config;
    config.Write("remote.json", R"({"RoundTime": 0})");
    GameWorld world({.bots = 1, .remoteConfigFile = config.path + "/remote.json"});
    ASSERT_TRUE(world.Play());
    EXPECT_FLOAT_EQ(world.gm().gameTime, 60.f);
}

TEST(MatchLifecycle, UnknownStoredArenaLoadsTheFirstArena) {
    testing_support::TempFolder folder;
    {
        // The first world lives in an inner scope, so its destructor writes the save and closes
        // the stores before the second world opens them. Both are given the same folder, which
        // belongs to the test and outlives them.
        GameWorld first({.bots = 1, .dataDir = folder.path});
        Data::Set("selectedArena", "no_such_arena");
    }
    GameWorld world({.bots = 1, .dataDir = folder.path});
    // The unknown name is replaced in the selection too, not just passed over when the map is
    // loaded.
    EXPECT_EQ(world.gm().selectedArena, "map01");
    ASSERT_NE(MapsManager::Instance->loadedMap.get(), nullptr);
    EXPECT_EQ(MapsManager::Instance->lastLoadedMap, "map01");
    ASSERT_TRUE(world.Play());
    // Some frames of play show that the replacement arena can be driven in and does not end the
    // match at once.
    world.Run(20);
    EXPECT_EQ(world.gm().state, GameState::Playing);
}

}  // namespace
}  // namespace td
