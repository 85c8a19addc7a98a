// The screens played headless: the game scene with every screen built from data/ui, the player's taps
// given as clicks by name, and the texts and panels a player would see checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/screens_builder.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "match/powerup_manager.h"
#include "scenarios/game_world.h"
#include "ui/arena_preview.h"
#include "ui/boost_dialog.h"
#include "ui/hud.h"
#include "ui/match_end_screens.h"
#include "ui/match_screens.h"
#include "ui/menu_screens.h"
#include "ui/screens_fixture.h"
#include "ui/small_dialogs.h"
#include "ui/ui_style.h"
#include "ui/widgets/level_bar_positioner.h"

namespace td {
namespace {

using testing_support::GameWorld;
using testing_support::Screens;
using testing_support::WorldOptions;

// Plays whole matches and menu visits without a window and compares what the player would read
// with the state the game managers hold. A test builds a Screens world, sets manager fields to
// reach a situation quickly, taps buttons by object name, runs frames so that the screens catch
// up, then reads labels, visibility and totals. Taps go through static instances, so one world is
// alive at a time. Hooks kept in statics, such as the link launcher, the quit callback and the
// video provider, are cleared by the tests that set them.
TEST(Hud, ClockText) {
    struct Case {
        float left;
        const char* text;
    };
    // Seconds are cut, not rounded: 59.9 reads 59. Below a minute the minutes are dropped but two
    // digits stay, so 7.2 reads 07, and a negative time is held at 00.
    for (const Case c : {Case{65.4f, "1:05"}, Case{59.9f, "59"}, Case{7.2f, "07"}, Case{125.f, "2:05"},
                         Case{0.f, "00"}, Case{-3.f, "00"}, Case{600.f, "10:00"}})
        EXPECT_EQ(GameScreen::FormatClock(c.left), c.text) << c.left;
}

TEST(Hud, ShowsTheClockTheLeadersAndOnlyThePlacesThatExist) {
    // One bot makes a list of two, the shortest a match has here; eight bots fill the three rows
    // of leaders with places to spare.
    for (int bots : {1, 8}) {
        Screens s({.bots = bots});
        ASSERT_TRUE(s.Play());
        s.world.RunSeconds(0.5);
        ASSERT_TRUE(s.Shown("GameScreen"));
        s.world.gm().gameTime = 120.f;
        s.world.gm().timeLeft = 65.4f;
        // One frame redraws the HUD from the fields just written. The clock may also tick in it,
        // and the 0.4 s above 65 leaves room for that.
        s.world.Run(1);
        EXPECT_EQ(s.Text("TimeText"), "1:05");
        // Taken after the redraw, so the names compared come from the same standings the HUD has
        // just shown.
        const std::vector<MatchPlayer*> order = s.world.match().ByKills();
        EXPECT_EQ(s.Text("TopName"), order[0]->name);
        EXPECT_EQ(s.Text("Nd2Name"), order[1]->name);
        EXPECT_TRUE(s.Shown("TopRow"));
        EXPECT_TRUE(s.Shown("Nd2Row"));
        // With one bot there is no third place: its row is hidden rather than read past the list.
        EXPECT_EQ(s.Shown("Rd3Row"), bots >= 2) << bots << " bots";
        if (bots >= 2) {
            EXPECT_EQ(s.Text("Rd3Name"), order[2]->name);
        }
        EXPECT_EQ(s.Text("PlayerKills"), "0");
    }
}

TEST(Hud, BehindThePowerupOfferTheHudAlreadyShowsThisMatch) {
    Screens s({.bots = 2});
    // The stock must exist before play is pressed, for it is what brings up the offer in place of
    // an immediate start.
    PowerupManager::SetCount(PowerupType::SHIELD, 1);
    ASSERT_TRUE(s.Play());
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Shown("PowerupOffer"));
    // Proves the HUD was filled from the new match before play began, not by the first playing
    // frame.
    ASSERT_NE(s.world.gm().state, GameState::Playing);
    const std::vector<MatchPlayer*> order = s.world.match().ByKills();
    EXPECT_EQ(s.Text("TopName"), order[0]->name);
    EXPECT_EQ(s.Text("Rd3Name"), order[2]->name);
    // The clock has not started yet, so it shows the full match length.
    EXPECT_EQ(s.Text("TimeText"), GameScreen::FormatClock(s.world.gm().gameTime));
    // The count is held statically, so it is put back to zero and later matches do not meet this
    // offer.
    PowerupManager::SetCount(PowerupType::SHIELD, 0);
}

TEST(Hud, BackOpensTheLeavePanelAndStayResumes) {
    Screens s({.bots = 2});
    ASSERT_TRUE(s.Play());
    s.world.Run(5);
    MatchScreens::Instance->Back();
    s.world.Run(2);
    EXPECT_EQ(s.world.gm().state, GameState::Idle);
    EXPECT_TRUE(s.Shown("LeaveMatchPanel"));
    const float frozen = s.world.gm().timeLeft;
    s.world.RunSeconds(1.0);
    // Exact equality is meant: a single tick during that second would change the value.
    EXPECT_EQ(s.world.gm().timeLeft, frozen) << "the clock waits while the panel is open";
    ASSERT_TRUE(s.Click("StayButton"));
    s.world.RunSeconds(0.5);
    EXPECT_EQ(s.world.gm().state, GameState::Playing);
    // Together with the state check this shows that Stay restarts the clock, not just the state
    // name.
    EXPECT_LT(s.world.gm().timeLeft, frozen);
    EXPECT_FALSE(s.world.flow().IsOpen(Dialog::LeaveMatch));
}

TEST(Hud, MessageStripShowsQueuedTextsInTurn) {
    Screens s({.bots = 2});
    ASSERT_TRUE(s.Play());
    s.world.RunSeconds(1.5);
    ScreenCenterInfo* strip = ScreenCenterInfo::Instance;
    ASSERT_NE(strip, nullptr);
    // Both texts are queued before a frame runs, so the second has to wait for its turn.
    strip->NextText("DOUBLE KILL!");
    strip->NextText("PENTA KILL!!!", Color(1.f, 1.f, 0.f, 1.f));
    s.world.Run(1);
    // A text queued without a colour is drawn white, and the colour goes in front as a tag in hex.
    EXPECT_EQ(s.Text("NewText"), "<color=#FFFFFF>DOUBLE KILL!");
    s.world.RunSeconds(0.9);
    EXPECT_EQ(s.Text("NewText"), "<color=#FFFFFF>DOUBLE KILL!") << "a message stands for a second";
    // About 1.05 s have now passed since the first message appeared, just beyond its one second,
    // so the second takes over and the first moves to LastText.
    s.world.RunSeconds(0.15);
    EXPECT_EQ(s.Text("NewText"), "<color=#FFFF00>PENTA KILL!!!");
    EXPECT_EQ(s.Text("LastText"), "<color=#FFFFFF>DOUBLE KILL!");
    // The second message's time is up too. With the queue empty, an empty text takes its place in
    // NewText.
    s.world.RunSeconds(1.0);
    EXPECT_EQ(s.Text("NewText"), "") << "an empty text carries the last message out";
}

TEST(CoinsOverlay, VictoryPaysThePlaceCountsUpAndClaimsOnce) {
    Screens s({.bots = 3});
    ASSERT_TRUE(s.Play());
    s.WinByWipeOut();
    ASSERT_TRUE(s.Shown("GameWonScreen"));
    EXPECT_EQ(s.Text("PlaceText"), "You were 1st");
    EXPECT_NE(s.Find("GameWonScreenList")->transform()->children().size(), 0u);
    // Read before Continue, so the coins earned from kills can be told apart from the 20 the place
    // pays.
    const int killCoins = s.world.gm().currentPoints;
    ASSERT_TRUE(s.Click("GameWonScreenContinue"));
    s.world.Run(1);
    ASSERT_TRUE(s.Shown("CoinsOverlay"));
    auto* overlay = s.Get<CoinsOverlayScreen>("CoinsOverlay");
    const int coins = s.world.gm().currentPoints;
    EXPECT_EQ(coins, killCoins + 20) << "first place pays 20";
    EXPECT_EQ(s.Text("ResultText"), "You were 1st");
    EXPECT_FALSE(s.Shown("MultiplyButton")) << "no videos in the Varnex edition";
    // The number counts up at 300 coins a second; the time is worked out from the amount, with a
    // tenth of a second to spare. For 20 coins that is 0.07 + 0.1 s.
    s.world.RunSeconds(coins / 300.0 + 0.1);
    EXPECT_EQ(s.Text("CoinsText"), std::to_string(coins));
    EXPECT_FALSE(overlay->counting()) << "the counting sound stops with the count";

    // Saved before claiming, because the claim is what runs the after-match step that raises it.
    const int streak = s.world.gm().WinStreak();
    ASSERT_TRUE(s.Click("ClaimButton"));
    // A second tap while the overlay closes changes nothing.
    s.Click("ClaimButton");
    s.world.Run(1);
    s.Click("ClaimButton");
    s.world.RunSeconds(1.0);
    // The total started at zero, so equality shows the coins were banked once in spite of three
    // taps.
    EXPECT_EQ(s.world.gm().totalPoints, coins);
    EXPECT_EQ(s.world.gm().currentPoints, 0);
    EXPECT_EQ(s.world.gm().WinStreak(), streak + 1) << "the after-match step ran once";
    EXPECT_EQ(s.world.gm().state, GameState::Menu);
    EXPECT_TRUE(s.Shown("MainMenu"));
    EXPECT_FALSE(s.Shown("CoinsOverlay"));
}

TEST(CoinsOverlay, TheCashBoostDoublesThePlaceCoins) {
    Screens s({.bots = 1});
    // Set directly instead of being bought, so the coins are untouched and the boost is already
    // running when the match begins.
    s.world.gm().boostActiveTime = 200.f;
    ASSERT_TRUE(s.Play());
    s.WinByWipeOut();
    const int before = s.world.gm().currentPoints;
    ASSERT_TRUE(s.Click("GameWonScreenContinue"));
    s.world.RunSeconds(0.5);
    // The kills are already in the earlier figure, so the difference is the place alone: 20
    // doubled to 40.
    EXPECT_EQ(s.world.gm().currentPoints, before + 40);
    EXPECT_EQ(s.Text("CoinsText"), std::to_string(before + 40));
}

TEST(CoinsOverlay, CountFinishesAtAnyFrameRate) {
    // At 300 coins a second a frame's share is 10 coins at 30 frames, 0.75 at 400 and 0.3 at 1000.
    // A counter that dropped the fraction in each frame would stand still at the two higher rates.
    for (double fps : {30.0, 400.0, 1000.0}) {
        Screens s({.bots = 1});
        ASSERT_TRUE(s.Play());
        s.world.gm().AddCoins(37);
        s.WinByWipeOut();
        ASSERT_TRUE(s.Click("GameWonScreenContinue"));
        // Read straight after the tap with no frame between, so the place's coins must be added by
        // the tap itself.
        const int coins = s.world.gm().currentPoints;
        // 0.5 s at this frame rate: 150 coins' worth of counting at 300 a second.
        s.world.engine->RunVirtual(static_cast<long>(fps * 0.5), 1.0 / fps);
        EXPECT_EQ(s.Text("CoinsText"), std::to_string(coins)) << fps << " frames a second";
        EXPECT_FALSE(s.Get<CoinsOverlayScreen>("CoinsOverlay")->counting()) << fps;
    }
}

TEST(ReviveOffer, OpensOnlyWhenItCanBeTaken) {
    struct Case {
        const char* what;
        bool varnex;
        int coins;
        float fractionLeft;
        bool offered;
    };
    // The Varnex price is 50 coins, so 100 suffices and 10 does not. Coins do not help with only a
    // fifth of the time left. The standard edition offers the revive even with no coins, because
    // it is paid with a video there.
    for (const Case c :
         {Case{"coins enough", true, 100, 0.9f, true}, Case{"too few coins", true, 10, 0.9f, false},
          Case{"too late", true, 100, 0.2f, false}, Case{"standard edition", false, 0, 0.9f, true}}) {
        Screens s({.bots = 2, .varnex = c.varnex});
        s.world.gm().totalPoints = c.coins;
        ASSERT_TRUE(s.Play());
        s.world.Run(5);
        // Set just before the car is destroyed, so that the offer is decided with this share of
        // the match remaining.
        s.world.gm().timeLeft = s.world.gm().gameTime * c.fractionLeft;
        s.world.playerCar()->Destruct(true);
        // Long enough for the wreck's delay to pass and for one of the two screens to open.
        s.world.RunSeconds(2.2);
        EXPECT_EQ(s.Shown("ReviveScreen"), c.offered) << c.what;
        // The two screens exclude each other: without an offer the match goes straight to game
        // over.
        EXPECT_EQ(s.Shown("GameOverScreen"), !c.offered) << c.what;
        if (c.offered) {
            EXPECT_EQ(s.Text("RevivePrice"), c.varnex ? "<sprite=0> 50" : "REVIVE <sprite=1>")
                << "coins pay the revive only in the Varnex edition";
        }
    }
}

TEST(ReviveOffer, PayingRevivesAndTheStandardEditionExplainsTheMissingVideo) {
    {
        // The braces end this world before the next is built, so the static instances the taps use
        // do not belong to two games.
        Screens s({.bots = 2});
        s.world.gm().totalPoints = 100;
        ASSERT_TRUE(s.Play());
        s.world.Run(5);
        s.world.playerCar()->Destruct(true);
        s.world.RunSeconds(2.2);
        ASSERT_TRUE(s.Click("ReviveButton"));
        s.world.RunSeconds(0.5);
        // The price of 50 is taken from the 100 set above.
        EXPECT_EQ(s.world.gm().totalPoints, 50);
        EXPECT_FALSE(s.Shown("ReviveScreen"));
        EXPECT_TRUE(s.Shown("GameScreen"));
        // Play does not have to resume at once; the test allows a little over three seconds after
        // the revive before asking for it.
        s.world.RunSeconds(3.2);
        EXPECT_EQ(s.world.gm().state, GameState::Playing);
    }
    {
        Screens s({.bots = 2, .varnex = false});
        ASSERT_TRUE(s.Play());
        s.world.Run(5);
        s.world.playerCar()->Destruct(true);
        s.world.RunSeconds(2.2);
        // No video provider is bound here, so the tap cannot start a video and ends in the
        // explanation.
        ASSERT_TRUE(s.Click("ReviveButton"));
        s.world.Run(2);
        EXPECT_TRUE(s.Shown("InfoScreen"));
        EXPECT_EQ(s.Text("InfoText"), "No available ads!\nTry later!");
        EXPECT_TRUE(s.Shown("ReviveScreen")) << "the countdown goes on";
        // The failed video did not use up the offer or stop its timer, so letting the timer run
        // out leads to game over.
        s.world.RunSeconds(5.5);
        EXPECT_TRUE(s.Shown("GameOverScreen"));
    }
}

TEST(AfterMatchDialogs, LevelUpAtTheStreakAndTheStreakDialogAfterALoss) {
    {
        Screens s({.bots = 1});
        // One win short of the level, so the victory that follows completes the streak.
        s.world.gm().SetWinStreak(s.world.gm().WinStreakForLevel() - 1);
        ASSERT_TRUE(s.Play());
        s.WinByWipeOut();
        ASSERT_TRUE(s.Click("GameWonScreenContinue"));
        s.world.Run(1);
        ASSERT_TRUE(s.Click("ClaimButton"));
        s.world.Run(2);
        ASSERT_TRUE(s.Shown("LevelUpDialog"));
        EXPECT_EQ(s.Text("LevelUpLevel"), "New level 2");
        EXPECT_EQ(s.Text("LevelUpAmount"), "<sprite=0> 100") << "the second level pays 100 coins";
        ASSERT_TRUE(s.Click("ClaimLevelButton"));
        s.world.Run(2);
        EXPECT_EQ(s.world.gm().currentPlayerLevel, 2);
        // Claiming the level spends the streak, and the next level counts from zero.
        EXPECT_EQ(s.world.gm().WinStreak(), 0);
    }
    struct Case {
        const char* button;
        int streakAfter;
        int coinsAfter;
    };
    // Declining loses the streak and keeps the 100 coins; keeping it costs 50 and leaves the
    // streak at 1.
    for (const Case c : {Case{"DeclineStreakButton", 0, 100}, Case{"KeepStreakButton", 1, 50}}) {
        Screens s({.bots = 1});
        // There has to be a streak to lose, or the lost match would have nothing to ask about.
        s.world.gm().SetWinStreak(1);
        s.world.gm().totalPoints = 100;
        ASSERT_TRUE(s.Play());
        s.world.Run(5);
        // LeaveMatch asserts internally, and a fatal failure there returns from that method alone;
        // the assertion on the dialog below is what stops this test.
        s.LeaveMatch();
        s.world.RunSeconds(0.5);  // the leave panel closes over it
        ASSERT_TRUE(s.Shown("LevelResetDialog")) << c.button;
        ASSERT_TRUE(s.Click(c.button));
        s.world.Run(2);
        EXPECT_EQ(s.world.gm().WinStreak(), c.streakAfter) << c.button;
        EXPECT_EQ(s.world.gm().totalPoints, c.coinsAfter) << c.button;
        s.world.RunSeconds(0.5);
        EXPECT_FALSE(s.Shown("LevelResetDialog"));
    }
}

TEST(AfterMatchDialogs, EscapeActsOnTheDialogDrawnOnTop) {
    // Both after-match dialogs open at once, in either order: the key acts on the one drawn last and
    // leaves the other as it was.
    for (const bool levelUpFirst : {true, false}) {
        Screens s({.bots = 1});
        ScriptedInput keys;
        InstallScriptedInput(*s.world.scene, &keys);
        // The press begins just after the current time and lasts half a frame; two frames are then
        // run so that it is seen and its effects settle.
        auto escape = [&] {
            keys.Tap(Time::realtimeSinceStartup() + 1e-4, KeyCode::Escape, 0.5 * GameWorld::kFrame);
            s.world.Run(2);
        };
        GameManager& gm = s.world.gm();
        gm.totalPoints = 100;
        // A full streak gives the level-up dialog a level to grant and the streak dialog something
        // to reset, so both have real work to do.
        gm.SetWinStreak(gm.WinStreakForLevel());
        const Dialog first = levelUpFirst ? Dialog::LevelUp : Dialog::StreakReset;
        const Dialog second = levelUpFirst ? Dialog::StreakReset : Dialog::LevelUp;
        s.world.flow().OpenDialog(first);
        s.world.flow().OpenDialog(second);
        s.world.Run(2);
        ASSERT_TRUE(s.Shown("LevelUpDialog") && s.Shown("LevelResetDialog"));
        // Finds the dialog's position among its parent's children. Later children are drawn over
        // earlier ones, so the larger index is the one on top.
        const auto index = [&](const char* name) {
            const auto& siblings = s.Find(name)->transform()->parent()->children();
            return std::find(siblings.begin(), siblings.end(), s.Find(name)->transform()) - siblings.begin();
        };
        const char* top = levelUpFirst ? "LevelResetDialog" : "LevelUpDialog";
        const char* under = levelUpFirst ? "LevelUpDialog" : "LevelResetDialog";
        EXPECT_GT(index(top), index(under)) << "the later dialog is drawn over the earlier one";
        escape();
        // With the streak question on top, the first key press answers that alone and a second is
        // needed for the level. In the other order one press grants the level, which must also
        // close the question underneath.
        if (levelUpFirst) {
            // The keep-streak question is declined; the level-up under it still waits for the player.
            EXPECT_EQ(gm.WinStreak(), 0);
            EXPECT_EQ(gm.currentPlayerLevel, 1);
            EXPECT_FALSE(s.world.flow().IsOpen(Dialog::StreakReset));
            ASSERT_TRUE(s.world.flow().IsOpen(Dialog::LevelUp));
            escape();
        }
        EXPECT_EQ(gm.currentPlayerLevel, 2) << top;
        EXPECT_EQ(gm.WinStreak(), 0);
        // Once the level is granted no dialog is left asking coins for a streak that is gone.
        EXPECT_FALSE(s.world.flow().IsOpen(Dialog::StreakReset)) << top;
        EXPECT_FALSE(s.world.flow().IsOpen(Dialog::LevelUp)) << top;
        // The same total in both orders: 100 to start with plus the reward. Had the key chosen to
        // keep the streak, 50 would be missing.
        EXPECT_EQ(gm.totalPoints, 100 + 100) << "the second level's 100 coins, nothing paid";
        s.world.RunSeconds(0.5);
        EXPECT_FALSE(s.Shown("LevelResetDialog"));
        EXPECT_TRUE(s.world.flow().CanPlay());
    }
}

TEST(ArenaSelector, SellsForCoinsButNeverAnArenaWithoutAPrice) {
    Screens s;
    MapsManager* maps = MapsManager::Instance;
    ASSERT_GE(maps->maps.size(), 2u);
    Map& locked = maps->maps[1];
    // Locks the second arena by hand and puts its level out of reach, so that buying is the one
    // way left to open it during the test.
    locked.SetIsAvalible(false);
    locked.minLevel = 99;
    s.world.gm().totalPoints = 1000000;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    ASSERT_TRUE(s.Click("ArenaButton"));
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("ArenaSelector"));
    EXPECT_FALSE(s.Shown("ArenaPrev"));
    ASSERT_TRUE(s.Get<Image>("ArenaPreview")->sprite);
    // Kept from the first arena so that the picture shown after Next can be compared with it.
    const SpritePtr firstPreview = s.Get<Image>("ArenaPreview")->sprite;
    ASSERT_TRUE(s.Click("ArenaNext"));
    s.world.Run(1);
    // Each arena shows its own picture, rendered from the arena.
    const SpritePtr preview = s.Get<Image>("ArenaPreview")->sprite;
    ASSERT_TRUE(preview);
    EXPECT_NE(preview->texture, firstPreview->texture);
    auto* pictures = s.Get<Image>("ArenaPreview")->gameObject()->GetComponent<ArenaPreview>();
    ASSERT_NE(pictures, nullptr);
    // The picture is looked up by the arena's own code, which shows it is the right arena's and
    // not merely a different one.
    EXPECT_EQ(preview->texture, pictures->Picture(locked.mapCode)->color);

    // A negative price means the arena is not for sale. The million coins rule out a refusal for
    // lack of money.
    locked.defaultPriceCoins = -1;
    // The price was written behind the screen's back, so the screen has to be told to draw itself
    // again.
    s.Get<ArenaSelectorScreen>("ArenaSelector")->Render();
    s.world.Run(1);
    EXPECT_TRUE(s.Shown("Padlock"));
    EXPECT_FALSE(s.Shown("ArenaBuy"));
    // Called directly, since the hidden button cannot be tapped: the purchase itself must refuse,
    // not just the display.
    EXPECT_FALSE(s.Get<ArenaSelectorScreen>("ArenaSelector")->PurchaseCoins());
    EXPECT_EQ(s.world.gm().totalPoints, 1000000);
    EXPECT_FALSE(locked.IsAvalible());

    locked.defaultPriceCoins = 500;
    s.Get<ArenaSelectorScreen>("ArenaSelector")->Render();
    s.world.Run(1);
    ASSERT_TRUE(s.Click("ArenaBuy"));
    s.world.Run(2);
    // Compared with PriceCoins() instead of the 500 written above, so the check follows whatever
    // price the arena actually asks.
    EXPECT_EQ(s.world.gm().totalPoints, 1000000 - locked.PriceCoins());
    EXPECT_TRUE(locked.IsAvalible());
    EXPECT_EQ(s.world.gm().selectedArena, locked.mapCode);
    // The menu car stands on the new arena's player spawn point.
    LoadedMapObject* arena = maps->loadedMap.get();
    ASSERT_NE(arena, nullptr);
    const Vector3 spawn = arena->playerSpawnPoint->transform()->position();
    const Vector3 at = s.world.gm().playerCar->transform()->position();
    // Heights are set to zero on both points, so the car's height above the spawn point does not
    // count.
    EXPECT_LT(Distance(Vector3(at.x, 0.f, at.z), Vector3(spawn.x, 0.f, spawn.z)), 0.2f);
}

TEST(PowerupShop, BuysWithCoinsAndKeepsCoinsWhenShort) {
    Screens s;
    // Enough for exactly the two purchases below, 200 + 400, with 50 left over, which is too
    // little for the shield.
    s.world.gm().totalPoints = 650;
    s.world.gm().currentPlayerLevel = 3;  // the powerup shop opens at level 3
    s.world.Run(2);
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    ASSERT_TRUE(s.Click("ShopButton"));
    s.world.Run(2);
    EXPECT_EQ(s.Text("ShopSawCoinsLabel"), "BUY 1   <sprite=0> 200");
    // In this edition the button named for an ad sells three for coins, as its label says.
    EXPECT_EQ(s.Text("ShopSawAdLabel"), "BUY 3    <sprite=0> 400");
    ASSERT_TRUE(s.Click("ShopSawCoins"));
    ASSERT_TRUE(s.Click("ShopGunAd"));
    s.world.Run(1);
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::CHAINSAW), 1);
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::MACHINEGUN), 3);
    EXPECT_EQ(s.world.gm().totalPoints, 50);
    // The result of the tap is not checked; the refusal shows in the unchanged stock and coins.
    s.Click("ShopShieldCoins");
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::SHIELD), 0);
    EXPECT_EQ(s.world.gm().totalPoints, 50);
    EXPECT_EQ(s.Text("ShopGunCount"), "3");

    // The next match offers the stock; choosing one spends it and starts play.
    MatchScreens::Instance->Back();
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Play());
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Shown("PowerupOffer"));
    EXPECT_EQ(s.Text("OfferGunCount"), "3");
    ASSERT_TRUE(s.Click("OfferGun"));
    s.world.Run(2);
    // One of the three guns bought above is spent by choosing it.
    EXPECT_EQ(PowerupManager::GetCount(PowerupType::MACHINEGUN), 2);
    EXPECT_EQ(s.world.gm().state, GameState::Playing);
}

TEST(MainMenu, BackOpensTheQuitDialogAndQuitEndsTheGame) {
    Screens s;
    int quits = 0;
    // Counts the quit request in a local variable, so the test can see it without the process
    // ending.
    ExitWindow::onQuit = [&] { ++quits; };
    s.world.Run(2);
    MatchScreens::Instance->Back();
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("ExitWindow"));
    // Back works as a switch: it opened the dialog above and closes it here. The thirty frames
    // that follow let the closing finish before the dialog is opened a third time.
    MatchScreens::Instance->Back();
    s.world.Run(30);
    EXPECT_FALSE(s.Shown("ExitWindow"));
    MatchScreens::Instance->Back();
    s.world.Run(2);
    ASSERT_TRUE(s.Click("ExitQuit"));
    EXPECT_EQ(quits, 1);
    // The callback refers to a local counter, so it must be gone before the test returns.
    ExitWindow::onQuit = {};
}

TEST(MainMenu, LevelRowShowsThisLevelTheNextAndItsReward) {
    Screens s;
    s.world.Run(2);
    EXPECT_EQ(s.Text("CurrentLevelTop"), "1\n<size=40%>LEVEL");
    EXPECT_EQ(s.Text("NextLevelTop"), "2\n<size=40%>LEVEL");
    EXPECT_EQ(s.Text("LevelRewardAmount"), "<sprite=0> 100") << "the second level pays 100 coins";
    // The row shows the reward of the next level, not of the current one, so level 2 is what
    // brings up the third level's reward.
    s.world.gm().currentPlayerLevel = 2;  // the third level's reward is a car: no number
    s.world.Run(2);
    EXPECT_EQ(s.Text("NextLevelTop"), "3\n<size=40%>LEVEL");
    EXPECT_EQ(s.Text("LevelRewardAmount"), "");
}

TEST(MainMenu, ButtonsClickAudibly) {
    Screens s({.audio = true});
    ASSERT_NE(s.world.sound(), nullptr);
    // Drops whatever was played while the world started, so the count covers just the two taps
    // below.
    s.world.sound()->ClearRecord();
    ASSERT_TRUE(s.Click("SettingsButton"));
    s.world.Run(30);
    ASSERT_TRUE(s.Click("SettingsClose"));
    s.world.Run(2);
    // Exactly two: one click for opening and one for closing, with no sound doubled.
    EXPECT_EQ(s.world.sound()->CountOneShots("menuClick"), 2);
}

TEST(MainMenu, CoinTotalCountsUpAtAnyFrameRate) {
    Screens s;
    GameManager& gm = s.world.gm();
    // 20 coins a second: one frame's share is a fraction of a coin at 60 frames a second and more.
    for (int fps : {30, 60, 144, 1000}) {
        // Sets the target 20 above the number on display, so one second of counting should just
        // reach it.
        gm.totalPoints = gm.totalDisplayedPoints + 20;
        const int target = gm.totalPoints;
        // A second's frames, and one more for the rounding of the added fractions.
        for (int i = 0; i <= fps; ++i)
            gm.UpdateCoinCounter(1.f / static_cast<float>(fps));
        // At 1000 frames a second a step is 0.02 coins, so fractions have to be carried between
        // calls. The extra call must not push the number past the target either: 31 steps at 30
        // frames would add up to 20.67.
        EXPECT_EQ(gm.totalDisplayedPoints, target) << fps << " frames a second";
    }
    s.world.Run(2);
    EXPECT_EQ(s.Text("CoinsAmount"), "<sprite=0> " + std::to_string(gm.totalPoints));
}

TEST(MainMenu, StreakPipsShowTheWinsTowardTheNextLevel) {
    Screens s;
    const int needed = s.world.gm().WinStreakForLevel();
    // The second pip is examined below, so the level must need at least two wins for it to be in
    // use.
    ASSERT_GE(needed, 2);
    s.world.gm().SetWinStreak(1);
    s.world.Run(2);
    // Unneeded pips are scaled to zero instead of being switched off, so their size is what tells
    // whether they show.
    auto scale = [&](const char* pip) { return s.Find(pip)->transform()->localScale().x; };
    EXPECT_TRUE(s.Shown("Pip0Red")) << "the latest win";
    EXPECT_FALSE(s.Shown("Pip0Ticked"));
    EXPECT_FALSE(s.Shown("Pip0Number"));
    EXPECT_TRUE(s.Shown("Pip1Number")) << "a win still to come";
    EXPECT_FALSE(s.Shown("Pip1Red"));
    // Pips are named from zero but numbered from one, so Pip1 carries a 2.
    EXPECT_EQ(s.Text("Pip1Number"), "2");
    EXPECT_EQ(scale("Pip1"), 1.f);
    // Pip5 is the sixth, in use just when the level needs six wins or more.
    EXPECT_EQ(scale("Pip5"), needed >= 6 ? 1.f : 0.f) << "only the pips the level needs";
    // A second win moves the red mark on: the first pip turns to a tick and the second becomes the
    // latest win.
    s.world.gm().SetWinStreak(2);
    s.world.Run(1);
    EXPECT_TRUE(s.Shown("Pip0Ticked"));
    EXPECT_TRUE(s.Shown("Pip1Red"));
}

TEST(MainMenu, BoostDoublesCoinsForAWhileThenWaits) {
    Screens s;
    // Exactly the boost's price, so a purchase leaves zero.
    s.world.gm().totalPoints = 1000;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    EXPECT_FALSE(s.Shown("BoostButton")) << "offered only once three matches have started";
    // Sets the number of matches started directly instead of playing three.
    s.world.gm().SetPlayCount(3);
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("BoostButton"));
    EXPECT_EQ(s.Text("BoostButtonLabel"), "x2 COINS <sprite=0> 1000");
    ASSERT_TRUE(s.Click("BoostButton"));
    s.world.Run(2);
    ASSERT_TRUE(s.Click("BoostConfirm"));
    s.world.Run(2);
    EXPECT_EQ(s.world.gm().totalPoints, 0);
    EXPECT_TRUE(s.world.gm().IsCashBoosted());
    EXPECT_TRUE(s.Shown("BoostButton")) << "the running boost shows its time";
    // The rest of the label is the time remaining, which changes as frames run, so just the fixed
    // beginning is compared.
    EXPECT_EQ(s.Text("BoostButtonLabel").substr(0, 3), "x2 ");
    // Ends the boost at once; the cooldown before the next one still holds.
    s.world.gm().boostActiveTime = 0.f;
    // The price is affordable again, so the refusal below comes from the cooldown and not from a
    // lack of coins.
    s.world.gm().totalPoints = 1000;
    s.world.Run(2);
    EXPECT_FALSE(s.Shown("BoostButton")) << "hidden until the boost can start again";
    // A press that still arrives (the button was just hidden) only explains itself.
    s.world.gm().ActivateBoost();
    s.world.Run(2);
    EXPECT_EQ(s.world.gm().totalPoints, 1000);
    EXPECT_TRUE(s.Shown("InfoScreen"));
    EXPECT_EQ(s.Text("InfoText"), "How did you even click this?");
}

TEST(MainMenu, BoostButtonAsksBeforeTheBoostStarts) {
    Screens s;
    // Half as much again as the price, so that 500 left at the end shows it was taken once.
    s.world.gm().totalPoints = 1500;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    s.world.gm().SetPlayCount(3);
    s.world.Run(2);
    ASSERT_TRUE(s.Click("BoostButton"));
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("BoostDialog"));
    EXPECT_EQ(s.world.gm().totalPoints, 1500) << "opening the offer costs nothing";
    EXPECT_FALSE(s.world.gm().IsCashBoosted());
    ASSERT_TRUE(s.Click("BoostClose"));
    // Thirty frames let the closing dialog disappear before its visibility is read.
    s.world.Run(30);
    EXPECT_FALSE(s.Shown("BoostDialog"));
    EXPECT_FALSE(s.world.gm().IsCashBoosted());
    ASSERT_TRUE(s.Click("BoostButton"));
    s.world.Run(2);
    ASSERT_TRUE(s.Click("BoostConfirm"));
    s.world.Run(30);
    EXPECT_TRUE(s.world.gm().IsCashBoosted());
    EXPECT_EQ(s.world.gm().totalPoints, 500) << "the Varnex edition takes the boost's price";
    EXPECT_FALSE(s.Shown("BoostDialog")) << "the answered offer closes";
    // Before the cooldown ends the confirm only explains itself.
    s.world.gm().boostActiveTime = 0.f;
    s.world.Run(1);
    // The dialog is closed by now, so its handler is called directly to stand for a press that
    // arrives late.
    s.Get<BoostDialog>("BoostDialog")->Confirm();
    s.world.Run(2);
    EXPECT_EQ(s.world.gm().totalPoints, 500);
    EXPECT_FALSE(s.world.gm().IsCashBoosted());
    EXPECT_EQ(s.Text("InfoText"), "How did you even click this?");
}

TEST(Settings, TogglesAndTheTutorialOfTheNewMode) {
    Screens s;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    ASSERT_TRUE(s.Click("SettingsButton"));
    s.world.Run(2);
    ASSERT_TRUE(s.Click("SfxButton"));
    s.world.Run(1);
    // The default given is 1, so a setting that was not saved would read 1 and fail the check.
    EXPECT_EQ(Data::GetInt("sfxEnabled", 1), 0);
    EXPECT_EQ(s.Text("SfxOn"), "OFF") << "a switch says what it is";
    ASSERT_TRUE(s.Click("ControlsButton"));
    s.world.Run(1);
    EXPECT_EQ(Data::GetInt("ControlMode", 1), 0);
    EXPECT_FALSE(s.Shown("ControlValue")) << "the mode chips show the mode, not a number";
    ASSERT_TRUE(s.Click("ControlsButton"));
    // No frame is run after the tap: the mode must be stored by the tap itself. Two taps bring it
    // from 1 to 0 and back.
    EXPECT_EQ(Data::GetInt("ControlMode", 1), 1);
    // The fixture had stored 1 here, and switching the mode starts both tutorials over. The
    // default of -1 tells a missing value from a stored zero.
    EXPECT_EQ(Data::GetInt("TutorialMatches_Tap", -1), 0);
    EXPECT_EQ(Data::GetInt("TutorialMatches_Joystick", -1), 0);

    // The first match in the mode shows the hand and waits for a press.
    MatchScreens::Instance->Back();
    s.world.Run(2);
    Data::Set("TutorialMatches_Tap", 0);
    ASSERT_TRUE(s.Play());
    s.world.Run(2);
    EXPECT_TRUE(s.Shown("TapHand"));
    // The match has begun but stands still behind the hand until the player presses.
    EXPECT_EQ(s.world.gm().state, GameState::Idle);
    // The tutorial match is counted as soon as it is shown, not when the player finishes it.
    EXPECT_EQ(Data::GetInt("TutorialMatches_Tap", 0), 1);
}

TEST(RateUs, ThirdMatchEndOffersItAndOnlyWebAddressesOpen) {
    Screens s;
    std::vector<std::string> launched;
    // Takes the browser's place, recording each address handed over and reporting success.
    WebLink::launcher = [&](const std::string& url) {
        launched.push_back(url);
        return true;
    };
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    // The first two match ends must not open the dialog; the call after the loop is the third.
    for (int end = 1; end <= 2; ++end) {
        RewardedVideo::showRateUs();
        EXPECT_FALSE(s.world.flow().IsOpen(Dialog::RateUs)) << end;
    }
    RewardedVideo::showRateUs();
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Shown("RateUs"));
    // A support address that is no web address (a hostile remote value) is logged, not opened.
    s.Get<RateUsScreen>("RateUs")->supportUrl = "file:///etc/passwd";
    ASSERT_TRUE(s.Click("RateBad"));
    s.world.RunSeconds(0.5);
    EXPECT_TRUE(launched.empty());
    EXPECT_FALSE(s.Shown("RateUs"));
    // The low rating counts as an answer although no page opened: the dialog closes and the next
    // try is put off to this large value.
    EXPECT_EQ(RateUsScreen::toNextTry(), 1000000000);
    WebLink::launcher = {};
}

TEST(WebLink, OnlyWebAddressesReachTheBrowser) {
    std::vector<std::string> launched;
    WebLink::launcher = [&](const std::string& url) {
        launched.push_back(url);
        return true;
    };
    struct Case {
        const char* url;
        bool opened;
    };
    for (const Case c :
         {Case{"https://example.org/privacy", true}, Case{"http://example.org", true},
          Case{"HTTPS://EXAMPLE.ORG", true}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"--help", false}, Case{"", false}, Case{"https://", false},
          Case{"https://a.org/\nrm", false}, Case{"ftp://a.org", false}})
        EXPECT_EQ(WebLink::Open(c.url), c.opened) << c.url;
    // Three of the ten are web addresses. Counting the launches shows that the refused ones did
    // not reach the launcher, beyond Open returning false.
    EXPECT_EQ(launched.size(), 3u);
    WebLink::launcher = {};
}

}  // namespace
}  // namespace td

namespace td {
namespace {

using testing_support::Screens;

TEST(MatchEndText, EveryRivalDownEarlySaysLastCarStanding) {
    Screens s({.bots = 2});
    ASSERT_TRUE(s.Play());
    s.world.RunSeconds(0.5);
    // The bots are removed once play is running, so the match ends through its ordinary check.
    s.world.RunUntil([&] { return s.world.gm().state == GameState::Playing; }, 300);
    for (auto& p : s.world.match().players)
        if (!p->isPlayer) {
            p->car->hasRespawned = true;  // no comeback
            p->car->Destruct(true);
        }
    // With half the time left, the clock cannot be what ends the match, and the text has to name
    // the other cause.
    s.world.gm().timeLeft = s.world.gm().gameTime * 0.5f;  // well before the clock runs out
    s.world.RunUntil([&] { return s.world.gm().state == GameState::MatchEnd; }, 300);
    // The wait above may also end by reaching its limit, so the state is checked before the text
    // is read.
    ASSERT_EQ(s.world.gm().state, GameState::MatchEnd);
    s.world.Run(2);
    EXPECT_TRUE(s.Shown("TimeOverText"));
    EXPECT_EQ(s.Text("TimeOverText"), "LAST CAR STANDING");
}

TEST(WorldOverlays, ADialogOverAMatchHidesNameTagsArrowsAndTheJoystick) {
    Screens s({.bots = 2});
    ASSERT_TRUE(s.Play());
    s.world.RunUntil([&] { return s.world.gm().state == GameState::Playing; }, 300);
    // Hidden name tags keep their objects but have an empty text, so labels with text are the ones
    // counted.
    auto tagsShown = [] {
        int shown = 0;
        for (WorldLabel* l : Scene::Active()->FindObjectsOfType<WorldLabel>())
            shown += l->text.empty() ? 0 : 1;
        return shown;
    };
    // A bot far off screen has its arrow while playing.
    CarBase* bot = s.world.match().players[1]->car.get();
    // Moves the bot 40 units to the side of the player, outside the view, where a car is marked by
    // an arrow at the edge.
    bot->_rigidBody->Teleport(s.world.playerCar()->transform()->position() + Vector3(40.f, 0.f, 0.f),
                              IdentityRotation());
    s.world.Run(1);
    // Without tags at this point, finding none under the dialog would prove nothing.
    ASSERT_GT(tagsShown(), 0);
    EXPECT_TRUE(bot->DrawOffScreenArrow()) << "while playing, an unseen car has its edge arrow";
    MatchFlow::Instance->PressBack();  // the leave-match dialog
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("LeaveMatchPanel"));
    EXPECT_EQ(tagsShown(), 0) << "the name tags are the world's, not the dialog's";
    EXPECT_FALSE(bot->DrawOffScreenArrow());
    MatchFlow::Instance->BackToGame();
    s.world.Run(2);
    EXPECT_GT(tagsShown(), 0) << "back in the match, they return";
}

}  // namespace
TEST(MainMenu, LevelBarStepsWithTheStreakAndRestartsAtLevelUp) {
    Screens s;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    const int needed = s.world.gm().WinStreakForLevel();
    ASSERT_GE(needed, 2);
    auto* bar = s.Get<LevelBarPositioner>("LevelProgress");
    ASSERT_NE(bar, nullptr);
    // Reads the width of the filled part, which is what the player sees of the progress.
    auto fill = [&] { return s.Find("LevelProgressFill")->GetComponent<RectTransform>()->sizeDelta.x; };
    const float track = s.Find("LevelProgress")->GetComponent<RectTransform>()->rect().width();
    // Two short of the level: the win below makes it one short. A completed streak would open the
    // level-up dialog and empty the bar instead.
    s.world.gm().SetWinStreak(needed - 2);
    s.world.Run(1);
    const float before = fill();
    ASSERT_TRUE(s.Play());
    s.WinByWipeOut();
    ASSERT_TRUE(s.Click("GameWonScreenContinue"));
    s.world.Run(1);
    ASSERT_TRUE(s.Click("ClaimButton"));
    s.world.RunSeconds(1.0);
    EXPECT_EQ(s.world.gm().WinStreak(), needed - 1) << "a first place is a top-three win";
    // A win fills one part in needed of the track; if two wins were needed, that would be half its
    // width.
    EXPECT_NEAR(fill() - before, track / needed, 0.01f) << "one more step of the streak";
    s.world.gm().LevelUp();
    s.world.Run(1);
    // Checked after a single frame with exact equality, so the bar must drop to zero at once and
    // not slide back.
    EXPECT_EQ(bar->progress, 0.f) << "a new level starts an empty bar";
    EXPECT_EQ(fill(), 0.f);
}

}  // namespace td

#include "platform/headless/scripted_ads.h"
#include "services/ad_manager.h"

namespace td {
namespace {

using testing_support::Screens;

// The end screens' video buttons are there only while a video can be shown: never in the Varnex
// edition, and in the standard edition only while the provider has one ready. Alone, the other
// button takes the middle.
TEST(EndScreenVideos, VideoButtonsShowOnlyWhileAVideoCanBeShown) {
    // The test keeps its own handle to the provider, so it can make a video available or not while
    // a screen is open.
    auto ads = std::make_shared<ScriptedAds>();
    AdManager::BindProvider(ads);
    // These buttons are placed relative to the middle, so an x of zero means centred.
    const auto x = [](Screens& s, const char* name) {
        return s.Find(name)->GetComponent<RectTransform>()->anchoredPosition.x;
    };
    for (const bool varnex : {false, true}) {
        // The previous pass leaves a video available, so it is withdrawn before the next world is
        // built.
        ads->available = false;
        Screens s({.bots = 1, .varnex = varnex});
        ASSERT_TRUE(s.Play());
        s.world.gm().AddCoins(10);
        s.WinByWipeOut();
        ASSERT_TRUE(s.Click("GameWonScreenContinue"));
        s.world.Run(2);
        ASSERT_TRUE(s.Shown("CoinsOverlay"));
        EXPECT_FALSE(s.Shown("MultiplyButton")) << varnex;
        EXPECT_EQ(x(s, "ClaimButton"), 0.f) << "the claim button alone sits in the middle";
        ads->available = true;
        s.world.Run(2);
        EXPECT_EQ(s.Shown("MultiplyButton"), !varnex) << "a video got ready while the overlay is open";
        // The claim button makes room only where the second button appears, so in the Varnex
        // edition it stays in the middle.
        EXPECT_EQ(x(s, "ClaimButton") != 0.f, !varnex);
        ASSERT_TRUE(s.Click("ClaimButton"));
        s.world.RunSeconds(1.0);

        // A lost match with the streak that win gave: the keep-streak offer is a video in the
        // standard edition.
        ASSERT_EQ(s.world.gm().WinStreak(), 1);
        ads->available = false;
        // Covers the 50 coins that keeping the streak costs, so in the Varnex edition the offer is
        // not held back by a lack of money.
        s.world.gm().totalPoints = 100;
        ASSERT_TRUE(s.Play());
        s.world.Run(5);
        s.LeaveMatch();
        s.world.RunSeconds(0.5);
        ASSERT_TRUE(s.Shown("LevelResetDialog")) << varnex;
        EXPECT_EQ(s.Shown("KeepStreakButton"), varnex) << "coins keep the streak, a missing video cannot";
        // In the standard edition the decline button is alone for now and takes the middle; in the
        // Varnex edition it shares the row.
        EXPECT_EQ(x(s, "DeclineStreakButton") == 0.f, !varnex);
        ads->available = true;
        s.world.Run(2);
        // True for both editions: coins had it shown already, and the video that just arrived
        // brings it up in the other.
        EXPECT_TRUE(s.Shown("KeepStreakButton")) << varnex;
        ASSERT_TRUE(s.Click("DeclineStreakButton"));
        s.world.Run(2);
    }
    // The binding is static and would outlast this test, so later tests would otherwise meet this
    // provider.
    AdManager::BindProvider(nullptr);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

using testing_support::GameWorld;
using testing_support::Screens;

// The result list of a full match is longer than its view; its rows are not buttons, so past the
// continue button the arrow keys page through it.
TEST(ResultList, ArrowKeysPageThroughALongList) {
    // Eight bots and the player give nine rows, more than the view holds, so there is something to
    // page through.
    Screens s({.bots = 8});
    ScriptedInput keys;
    InstallScriptedInput(*s.world.scene, &keys);
    ASSERT_TRUE(s.Play());
    s.WinByWipeOut();
    ASSERT_TRUE(s.Shown("GameWonScreen"));
    s.world.RunSeconds(0.5);
    auto* list = s.Get<ScrollView>("GameWonScreenScroll");
    // The position runs from 1 at the top to 0 at the bottom, so a fresh list stands at 1.
    ASSERT_FLOAT_EQ(list->verticalNormalizedPosition(), 1.f);
    const auto key = [&](KeyCode k) {
        // A short tap of half a frame, so that it counts as one press and not as a held key.
        keys.Tap(Time::realtimeSinceStartup() + 1e-4, k, 0.5 * GameWorld::kFrame);
        s.world.Run(2);
    };
    key(KeyCode::DownArrow);
    const float paged = list->verticalNormalizedPosition();
    EXPECT_LT(paged, 1.f) << "down pages the list";
    EXPECT_GT(paged, 0.f) << "by a page, not to the end, with nine rows";
    key(KeyCode::DownArrow);
    key(KeyCode::DownArrow);
    // Two more pages reach the end, and the position stops at exactly zero however much of the
    // last page was left.
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0.f);
    key(KeyCode::UpArrow);
    key(KeyCode::UpArrow);
    key(KeyCode::UpArrow);
    // The way back is held at the top in the same manner.
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1.f);
    EXPECT_TRUE(s.Shown("GameWonScreen")) << "paging pressed nothing";
}

}  // namespace
}  // namespace td

namespace td {
namespace {

using testing_support::Screens;

// The boost button's faces: the offer in the accent colour, the running boost lit in the primary
// colour.
TEST(MainMenu, BoostButtonShowsTheOfferAndTheRunningBoostApart) {
    Screens s;
    const UIStyle& style = UIStyle::Current();
    s.world.gm().totalPoints = 1000;
    s.world.RunUntil([&] { return s.world.flow().CanPlay(); }, 500);
    s.world.gm().SetPlayCount(3);
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("BoostButton"));
    EXPECT_EQ(s.Get<Image>("BoostButton")->color, style.ColorOf("accent"));
    // Starts the boost without a purchase, so the coins stay the same and the change of colour can
    // come from the running boost alone.
    s.world.gm().boostActiveTime = 200.f;
    s.world.Run(2);
    EXPECT_EQ(s.Get<Image>("BoostButton")->color, style.ColorOf("primary"));
    EXPECT_EQ(s.Text("BoostButtonLabel").substr(0, 3), "x2 ");
}

}  // namespace
}  // namespace td
