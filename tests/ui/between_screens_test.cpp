// The screens between matches played headless as a player would: the menu's level gates, the garage
// (buy, select, name, and what the next start remembers), the chest panel, the daily reward window and
// the leaderboard window, clicked by name.
#include <gtest/gtest.h>

#include "content/models/model_library.h"
#include "content/ui_layout_loader.h"
#include "economy/gatcha_controller.h"
#include "economy/leaderboard_manager.h"
#include "economy/own_everything.h"
#include "economy/shop_manager.h"
#include "ui/gatcha_screen.h"
#include "ui/item_preview.h"
#include "ui/leaderboard_window.h"
#include "ui/screens_fixture.h"
#include "ui/shop_screen.h"
#include "ui/ui_style.h"
#include "vehicles/car_appearance.h"
#include "vehicles/car_base.h"

namespace td {
namespace {

using testing_support::Screens;
using testing_support::TempFolder;
using testing_support::WorldOptions;

// Real models on the cars (the window installs these; headless runs draw nothing).
struct RealModels {
    // The hook is a global, so it stays in force for as long as this object lives. Declare it
    // before the Screens that should get models: locals are destroyed in reverse order, so the
    // hook then outlasts every car built under it.
    RealModels() {
        applyModelHook = [](GameObject& target, const std::string& model, Color color) {
            AttachModel(target, model, color);
        };
    }
    // Sets the hook to null instead of putting back an earlier one, so two of these must not
    // overlap: the first to go would leave the other without models.
    ~RealModels() { applyModelHook = nullptr; }
};

TEST(MenuGates, ChestFromLevelTwoPowerupsFromLevelThree) {
    struct Case {
        int level;
        bool chest, powerups;
    };
    // Each level starts from a fresh Screens, so no button state carries over from the case
    // before. Level 2 is the case that tells the two gates apart: the chest is there, the powerups
    // are not.
    for (Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
        Screens s;
        s.world.gm().currentPlayerLevel = c.level;
        s.world.Run(2);
        EXPECT_EQ(s.Shown("ChestButton"), c.chest) << "level " << c.level;
        EXPECT_EQ(s.Shown("ShopButton"), c.powerups) << "level " << c.level;
        EXPECT_TRUE(s.Shown("GarageButton"));
        EXPECT_TRUE(s.Shown("LeaderboardButton"));
    }
}

// Two Screens live one after the other on the same save folder. The inner block ends the first
// before the second is built, and the folder is declared outside it so that both runs can use it.
TEST(Garage, BoughtCarIsWornAfterARestartAndInTheMatch) {
    RealModels models;
    TempFolder home;
    const ShopCarModel* hauler = nullptr;
    {
        WorldOptions o;
        o.dataDir = home.path;
        Screens s(o);
        // The 300 coins pay the 250 for the Hauler and leave 50, the amount that the refused
        // purchase further down must not touch.
        s.world.gm().AddFinalCoins(300, "test");
        ASSERT_TRUE(s.Click("GarageButton"));
        s.world.Run(20);
        EXPECT_TRUE(s.Shown("Garage"));
        EXPECT_EQ(s.Text("GarageItemName"), "Rookie");
        EXPECT_TRUE(s.Shown("GarageSelected"));
        ASSERT_TRUE(s.Click("GarageNext"));
        EXPECT_EQ(s.Text("GarageItemName"), "Hauler");
        EXPECT_TRUE(s.Shown("GarageBuyCoins"));
        // Looks for the number inside the label rather than comparing the whole text, so the check
        // does not depend on what else the label holds.
        EXPECT_NE(s.Text("GarageBuyCoinsLabel").find("250"), std::string::npos);
        ASSERT_TRUE(s.Click("GarageBuyCoins"));
        EXPECT_EQ(s.world.gm().totalPoints, 50);
        EXPECT_TRUE(s.Shown("GarageSelected"));
        EXPECT_FALSE(s.Shown("GarageBuyCoins"));
        // Too few coins for the next one: nothing is bought.
        ASSERT_TRUE(s.Click("GarageNext"));
        // The click itself must succeed even though the purchase is refused: the button stays live
        // without enough coins, and the refusal shows only in the unchanged total.
        ASSERT_TRUE(s.Click("GarageBuyCoins"));
        EXPECT_EQ(s.world.gm().totalPoints, 50);
        // A flag from the flag tab, and the menu car wears the new car at once.
        ASSERT_TRUE(s.Click("GarageTabFlags"));
        s.world.Run(2);
        // The result of this click is not asserted, because only the selection matters: it has to
        // stay at 0 whether or not the tile takes the click.
        s.Click("GarageFlag1");  // not owned: refused
        s.world.Run(1);
        EXPECT_EQ(s.world.gm().selectedFlag, 0);
        // Ownership is granted directly in the shop data, behind the screen's back, so the flag
        // tab is clicked again before the tile is used.
        ShopManager::Instance->shopFlags[3].SetIsAvalible(true);
        ASSERT_TRUE(s.Click("GarageTabFlags"));
        s.world.Run(2);
        ASSERT_TRUE(s.Click("GarageFlag3"));
        EXPECT_EQ(s.world.gm().selectedFlag, 3);
        ASSERT_TRUE(s.Click("GarageClose"));
        s.world.Run(30);
        EXPECT_FALSE(s.Shown("Garage"));
        EXPECT_EQ(s.world.playerCar()->carShopModelIndex, 1);
    }
    // The program starts again on the same saves; the next match's car is the Hauler in its colour.
    WorldOptions o;
    o.dataDir = home.path;
    Screens s(o);
    // Taken from the second run's shop rather than the first's, so no pointer from the first run
    // is held past its end.
    hauler = &ShopManager::Instance->shopCars[1];
    EXPECT_EQ(s.world.gm().selectedCarModel, 1);
    EXPECT_EQ(s.world.gm().selectedFlag, 3);
    ASSERT_TRUE(s.Play());
    CarBase* car = s.world.playerCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->carShopModelIndex, 1);
    // The car has a model to inspect because the hook from RealModels is still installed. The path
    // below goes from the model's root, named after the car, to the "body" part whose material
    // carries the paint.
    GameObject* model = car->lastModel.get();
    ASSERT_NE(model, nullptr);
    Transform* body = model->transform()->Find(hauler->carModel + "/body");
    ASSERT_NE(body, nullptr) << "the " << hauler->carModel << " model";
    auto* renderer = body->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_NEAR(renderer->sharedMaterial->color.b, hauler->color.b, 1e-3f);
    EXPECT_NEAR(renderer->sharedMaterial->color.r, hauler->color.r, 1e-3f);
}

TEST(Garage, PlayerNameIsShownLiterallyAndKeptWithinTheSaves) {
    struct Case {
        std::string typed, kept;
    };
    // The limit is 16 characters: "<color=red>" takes 11, "Bob" makes it 14 and "</" fills it, so
    // a tag may be cut in the middle. Empty and blank names become "Player". The control byte 0x01
    // and the byte 0xFF, which never occurs in UTF-8, are dropped, while the two-byte letter
    // before them is kept.
    for (const Case& c :
         {Case{"<color=red>Bob</color>", "<color=red>Bob</"}, Case{"", "Player"}, Case{"   ", "Player"},
          Case{"Zoë\x01\xff", "Zoë"}, Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"}})
        EXPECT_EQ(CleanPlayerName(c.typed), c.kept) << c.typed;
    Screens s;
    ASSERT_TRUE(s.Click("GarageButton"));
    s.world.Run(20);
    auto* input = s.Get<TextInput>("GarageName");
    ASSERT_NE(input, nullptr);
    // Plays one whole edit: the field is active while its text is replaced, and the name is
    // checked only after the field is left and two frames have passed. At 10 characters the name
    // is under the limit and must arrive uncut.
    input->ActivateInputField();
    input->SetTextWithoutNotify("<b>Ace</b>");
    input->DeactivateInputField();
    s.world.Run(2);
    EXPECT_EQ(s.world.gm().currentPlayerName(), "<b>Ace</b>");
    Label* menuName = s.Get<Label>("NickName");
    ASSERT_NE(menuName, nullptr);
    // With richText on, the same string would appear as a bold "Ace" without its tags.
    EXPECT_FALSE(menuName->richText);
    EXPECT_EQ(menuName->text, "<b>Ace</b>");
}

TEST(Garage, ModelFitKeepsScaleOneForEmptyBounds) {
    EXPECT_FLOAT_EQ(ItemPreview::FitScale(Bounds{}, 2.f), 1.f);
    // NaN compares false with every number, so a check such as "size <= 0" would let it through
    // and the scale would become NaN too. That is why it has a case of its own beside the empty
    // bounds.
    Bounds nan;
    nan.extents = Vector3(std::nanf(""));
    EXPECT_FLOAT_EQ(ItemPreview::FitScale(nan, 2.f), 1.f);
    Bounds unit;
    // Extents are half sizes: 0.5 means a side of 1, and fitting that into 2 gives a scale of 2.
    // The two flat sides must not disturb the result.
    unit.extents = Vector3(0.5f, 0.f, 0.f);
    EXPECT_FLOAT_EQ(ItemPreview::FitScale(unit, 2.f), 2.f);
}

TEST(ChestPanel, KeyOpenAndCloseDuringTheOpeningCreditsOnce) {
    Screens s;
    s.world.gm().currentPlayerLevel = 2;
    s.world.Run(2);
    ASSERT_TRUE(s.Click("ChestButton"));
    s.world.Run(20);
    EXPECT_EQ(s.world.gm().state, GameState::OtherMenu);
    EXPECT_EQ(s.Text("ChestKeyLabel"), "FREE");
    EXPECT_EQ(s.Text("ChestTimer"), "OPEN NOW");
    EXPECT_FALSE(s.Get<Button>("ChestOpen")->interactable) << "no key yet";
    ASSERT_TRUE(s.Click("ChestKey"));
    s.world.Run(1);
    EXPECT_EQ(s.Text("ChestKeys"), "1");
    // Filling the shop first makes the prize predictable: both openings below pay 500 coins.
    OwnEverything(*ShopManager::Instance);
    const int coins = s.world.gm().totalPoints;
    ASSERT_TRUE(s.Click("ChestOpen"));
    s.world.Run(20);  // a third of a second into the opening
    EXPECT_FALSE(s.Shown("ChestResult"));
    ASSERT_TRUE(s.Click("ChestClose"));
    // With the 20 frames before the close this makes 110, well past the 70 after which the second
    // opening shows its result. The payment therefore has to arrive even though the panel was
    // closed before the opening ended.
    s.world.Run(90);
    EXPECT_EQ(s.world.gm().totalPoints, coins + 500);
    EXPECT_EQ(s.world.gm().state, GameState::Menu);
    // Opened again: the closed chest, not a stale result.
    GatchaController::Instance->SetGatchaTalons(1);
    ASSERT_TRUE(s.Click("ChestButton"));
    s.world.Run(20);
    EXPECT_TRUE(s.Shown("ChestOpenScreen"));
    EXPECT_FALSE(s.Shown("ChestResult"));
    ASSERT_TRUE(s.Click("ChestOpen"));
    s.world.Run(70);
    EXPECT_TRUE(s.Shown("ChestResult"));
    EXPECT_EQ(s.Text("ChestCoinsValue"), "+500");
    ASSERT_TRUE(s.Click("ChestClaim"));
    s.world.Run(2);
    // Two openings at 500 each make 1000. A higher total would mean that the early close or the
    // claim paid the same prize twice.
    EXPECT_EQ(s.world.gm().totalPoints, coins + 1000);
    EXPECT_TRUE(s.Shown("ChestOpenScreen"));
}

TEST(DailyRewardWindow, OfferedAfterAMatchWhileDueAndClaimedOnce) {
    Screens s;
    EXPECT_FALSE(s.Shown("DailyRewardWindow"));
    // Moves the next reward time to a minute ago, which makes the reward due. The cast is needed
    // because the system clock may tick in a different unit than DateTime.
    Data::SetDateTime("DailyRewardNext", std::chrono::time_point_cast<DateTime::duration>(
                                             std::chrono::system_clock::now() - std::chrono::minutes(1)));
    ASSERT_TRUE(s.Play());
    s.LeaveMatch();
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Shown("DailyRewardWindow"));
    EXPECT_FALSE(s.world.flow().CanPlay()) << "the window covers the menu";
    EXPECT_NE(s.Text("DailyCoins").find("2500"), std::string::npos);
    const int coins = s.world.gm().totalPoints;
    ASSERT_TRUE(s.Click("DailyRewardClaim"));
    s.world.RunSeconds(0.5);
    EXPECT_FALSE(s.Shown("DailyRewardWindow"));
    EXPECT_EQ(s.world.gm().totalPoints, coins + 2500);
    // The claim also gives two chest keys, which GatchaTalons counts.
    EXPECT_EQ(GatchaController::Instance->GatchaTalons(), 2);
    EXPECT_TRUE(s.world.flow().CanPlay());
}

TEST(LeaderboardWindowRows, RankPrefixUpToHundredAndThePlayersOwnRow) {
    Screens s;
    LeaderboardManager* board = LeaderboardManager::Instance;
    ASSERT_NE(board, nullptr);
    // Fills the ranking first, so that there are bots whose scores and names can be overwritten.
    board->GetRanking();
    // A bot that bears the player's name, above the player, and every bot ahead of a player with 0 kills.
    for (size_t i = 0; i < board->ranking.size(); ++i)
        board->ranking[i].score = 300 - static_cast<int>(i);
    // Index 4 is fifth place, which is why row 5 is expected to read "5. Player".
    board->ranking[4].nickname = "Player";
    // Marks the ranking as just updated, so that opening the window has no reason to replace the
    // scores set by hand.
    board->lastRankingUpdate = LeaderboardManager::Now();
    ASSERT_TRUE(s.Click("LeaderboardButton"));
    s.world.Run(20);
    ASSERT_TRUE(s.Shown("LeaderboardWindow"));
    EXPECT_EQ(s.Text("LeaderboardMyRowName"), "Player") << "rank 101: the name alone";
    // A search by name alone would stop at the bot in fifth place. Rank 101 shows that the
    // player's own row is told apart from a namesake.
    EXPECT_EQ(s.Get<LeaderboardWindow>("LeaderboardWindow")->playerRank, 101);
    EXPECT_EQ(s.Text("LeaderboardMyRowKills"), "0");
    ASSERT_NE(s.Find("LeaderboardRow101"), nullptr);
    EXPECT_EQ(UILayoutLoader::Find<Label>(s.Find("LeaderboardRow101"), "RowName")->text, "Player");
    EXPECT_EQ(UILayoutLoader::Find<Label>(s.Find("LeaderboardRow5"), "RowName")->text, "5. Player");
    // rfind with position 0 tests only the start of the string, so this checks the prefix without
    // knowing the bot's name.
    EXPECT_EQ(UILayoutLoader::Find<Label>(s.Find("LeaderboardRow1"), "RowName")->text.rfind("1. ", 0), 0u);
    EXPECT_NE(s.Text("NextRanking").find("NEXT RESET IN: "), std::string::npos);
}

TEST(LeaderboardWindowRows, CountdownReadsZeroInTheLastSecond) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0. The -1 in tm_isdst leaves it to mktime to work
    // out whether daylight saving applies, and mktime reads the fields as local time.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 20;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    t.tm_isdst = -1;
    const DateTime last =
        std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(400);
    // At 23:59:59.4 there are 0.6 seconds left until midnight; the display cuts the fraction off
    // instead of rounding it up to one second. Three hours earlier the same fraction is dropped
    // from 3:00:00.6.
    EXPECT_EQ(LeaderboardWindow::TimeToReset(last), "00:00:00");
    EXPECT_EQ(LeaderboardWindow::TimeToReset(last - std::chrono::hours(3)), "03:00:00");
}

TEST(BetweenScreens, OpeningEveryScreenTenTimesLeavesNothingBehind) {
    Screens s;
    s.world.gm().currentPlayerLevel = 3;
    s.world.Run(2);
    // Adds objects and components together, so a component left behind on an object that lives on
    // is noticed as well.
    auto objects = [&s] {
        return s.world.scene->objectCount() + s.world.scene->FindObjectsOfType<Component>(true).size();
    };
    // An ASSERT that fails in here leaves only the lambda, not the test, so the remaining cycles
    // and the final comparisons still run.
    auto cycle = [&s] {
        for (const char* button : {"GarageButton", "ChestButton", "LeaderboardButton"}) {
            ASSERT_TRUE(s.Click(button)) << button;
            s.world.Run(20);
            if (std::string(button) == "GarageButton") {
                for (const char* tab :
                     {"GarageTabBalls", "GarageTabFlags", "GarageTabAvatars", "GarageTabCars"})
                    ASSERT_TRUE(s.Click(tab)) << tab;
                ASSERT_TRUE(s.Click("GarageClose"));
            } else if (std::string(button) == "ChestButton") {
                ASSERT_TRUE(s.Click("ChestClose"));
            } else {
                MatchScreens::Instance->Back();
            }
            s.world.Run(30);
        }
    };
    // The stack depth is taken before the first cycle because closed screens must leave no frame
    // at all, not even after their first opening.
    const size_t frames = UIStack::Default().depth();
    cycle();
    // The object count is taken only after one cycle, since a first opening may build things that
    // are kept for reuse. From then on nine more cycles must add nothing.
    const size_t after1 = objects();
    for (int i = 0; i < 9; ++i)
        cycle();
    EXPECT_EQ(objects(), after1);
    EXPECT_EQ(UIStack::Default().depth(), frames) << "no frame of a closed screen stays on the stack";
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(HudBoost, RemainingBoostTimeShowsInTheMatch) {
    testing_support::Screens s;
    ASSERT_TRUE(s.Play());
    s.world.Run(2);
    EXPECT_FALSE(s.Shown("BoostTimeBack"));
    // The half second is a margin: one frame later about 245.48 seconds remain, still 4 minutes
    // and 5 whole seconds. Starting at exactly 245 could already show 4:04.
    s.world.gm().boostActiveTime = 245.5f;
    s.world.Run(1);
    ASSERT_TRUE(s.Shown("BoostTimeBack"));
    EXPECT_EQ(s.Text("BoostTimeText"), "x2 4:05");
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(LevelUpDialogPrize, ShowsTheItemTheLevelGives) {
    testing_support::Screens s;
    struct Case {
        int level;  // the level about to be reached is level + 1
        bool model;
    };
    // Level 3 gives a car (its model), level 9 an avatar and level 8 keys (pictures).
    for (Case c : {Case{2, true}, Case{8, false}, Case{7, false}}) {
        // All cases share one Screens, so the level has to be set before each dialog opens, and
        // the dialog closed at the end of the round.
        s.world.gm().currentPlayerLevel = c.level;
        s.world.flow().OpenDialog(Dialog::LevelUp);
        s.world.Run(20);
        ASSERT_TRUE(s.Shown("LevelUpDialog"));
        EXPECT_EQ(s.Shown("LevelUpPrizeModel"), c.model) << "level " << c.level + 1;
        EXPECT_EQ(s.Shown("LevelUpPrizeImage"), !c.model) << "level " << c.level + 1;
        if (c.model) {
            auto* preview = s.Get<ItemPreview>("LevelUpPrizeModel");
            ASSERT_NE(preview, nullptr);
            EXPECT_NE(preview->model(), nullptr);
        } else {
            Image* img = s.Get<Image>("LevelUpPrizeImage");
            ASSERT_TRUE(img->sprite && img->sprite->texture);
            // Level 8 gives keys, so only the avatar of level 9 can be compared with a picture
            // from the shop.
            if (c.level == 8) {
                EXPECT_EQ(img->sprite->texture, ShopManager::Instance->shopAvatars[4].picture);
            }
        }
        s.world.gm().currentPlayerLevel = c.level;  // the claim raises it; the next case sets its own
        s.world.flow().CloseDialog(Dialog::LevelUp);
        s.world.Run(20);
    }
}

}  // namespace
}  // namespace td

namespace td {
namespace {

using testing_support::Screens;

// A car the player cannot pay: its price shows dimmed on a dimmed button, alone in the middle of its
// row (the Varnex edition sells no videos), and a tap says why nothing happened.
TEST(Garage, ACarThePlayerCannotPaySaysNotEnoughCoins) {
    Screens s;
    // Ten coins are far below the Hauler's 250, the first car after the one the player starts
    // with.
    s.world.gm().totalPoints = 10;
    s.world.Run(2);
    ASSERT_TRUE(s.Click("GarageButton"));
    s.world.RunSeconds(0.5);
    ASSERT_TRUE(s.Click("GarageNext"));
    s.world.Run(2);
    ASSERT_TRUE(s.Shown("GarageBuyCoins"));
    EXPECT_FALSE(s.Shown("GarageBuyAds"));
    EXPECT_EQ(s.Find("GarageBuyCoins")->GetComponent<RectTransform>()->anchoredPosition.x, 0.f);
    // Colours are looked up by their style names, so a change of palette does not break the
    // checks.
    const UIStyle& style = UIStyle::Current();
    EXPECT_EQ(s.Get<Image>("GarageBuyCoins")->color, style.ColorOf("secondary"));
    EXPECT_EQ(s.Get<Label>("GarageBuyCoinsLabel")->color, style.ColorOf("textDim"));
    // The button is dimmed but not disabled: a disabled one would swallow the tap and the message
    // could never appear.
    ASSERT_TRUE(s.Click("GarageBuyCoins"));
    s.world.Run(2);
    EXPECT_TRUE(s.Shown("InfoScreen"));
    EXPECT_EQ(s.Text("InfoText"), "Not enough coins!");
    EXPECT_EQ(s.world.gm().totalPoints, 10);
    EXPECT_EQ(s.world.gm().selectedCarModel, 0);
    // With the coins, the same button is the buy colour again.
    s.world.gm().totalPoints = 5000;
    // The coins were written directly, so stepping to the next car and back makes the garage judge
    // the price again.
    ASSERT_TRUE(s.Click("GarageNext"));
    ASSERT_TRUE(s.Click("GaragePrev"));
    s.world.Run(2);
    EXPECT_EQ(s.Get<Image>("GarageBuyCoins")->color, style.ColorOf("primary"));
}

}  // namespace
}  // namespace td
