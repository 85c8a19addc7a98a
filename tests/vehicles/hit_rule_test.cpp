// The ball's hit rule: growth moves from victim to attacker, chains grow and shrink by two links, a
// shield absorbs one hit, a ball hits a car at most once per damage delay, kills are credited with
// coins and callouts, the owner's own car and drops are handled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/played_map_object.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Each test starts from a fresh world with the player's car as attacker and a bot's car as victim,
// and checks what a ball contact changes. Tests pass a collider straight to Hit on a car's ball;
// the last one lets physics bring about the contact. Results are read from the match records, the
// chains and the counters in TestMatch, while effects, callout texts and log lines are collected
// in one Shown through hooks. The hooks and the match state are static, so the world must exist
// before hooks are set or records added.
struct Shown {
    std::vector<std::string> effects, texts, logs;
    std::vector<Color> colors;
};

// Serves as a drop or as a prop: TestMatch tells the two apart by the object's name prefix, so
// this component acts the same for both and just remembers that it was broken.
struct TestDrop : Component, IDestructible {
    bool broken = false;
    // The assignment is also the result, so a call reports success even on something already
    // broken.
    bool Destruct(bool) override { return broken = true; }
    bool CheckDestroyed() override { return broken; }
};

class HitRule : public ::testing::Test {
  protected:
    void SetUp() override {
        world.reset();  // the old world clears the shared state when it goes
        // Without the reset above, the new world would be built first and the old destructor would
        // run after it, unbinding the match and clearing the new world's templates and catalogues.
        world = std::make_unique<VehicleWorld>();
        // Set after the world is built, because the world's constructor resets CombatFeedback and
        // would drop the hook. It returns null, so no effect object exists in these tests.
        CombatFeedback::spawnEffect = [this](const std::string& n, const Vector3&,
                                             Transform*) -> GameObject* {
            shown.effects.push_back(n);
            return nullptr;
        };
        CombatFeedback::nextText = [this](const std::string& t, Color c) {
            shown.texts.push_back(t);
            shown.colors.push_back(c);
        };
        logToken = Log::AddSink([this](LogLevel, const std::string& line) { shown.logs.push_back(line); });
        Powerup shield;
        shield.powerup = PowerupType::SHIELD;
        shield.isBasic = true;
        Powerup gun = shield;
        gun.powerup = PowerupType::MACHINEGUN;
        // Both are basic, so a drop may give either one. The drop test takes the gun by its index
        // 1.
        TestMatch::powerups = {shield, gun};
        attacker = world->Spawn(true);
        victim = world->Spawn(false);
        // StartMatch empties the record list, so it has to come before AddRecord. The record
        // pointers kept below are good until the list is cleared again.
        TestMatch::StartMatch();
        attackerRecord = TestMatch::AddRecord(attacker, true, "YOU");
        victimRecord = TestMatch::AddRecord(victim, false, "Bot");
        TestMatch::gameState = GameState::Playing;
    }
    void TearDown() override { Log::RemoveSink(logToken); }
    // Starts a case afresh within one test.
    void Fresh() {
        // The old sink must go first: SetUp overwrites logToken, and after that the old sink could
        // no longer be removed and each line would be logged twice.
        TearDown();
        shown = {};
        SetUp();
    }

    Bowler* Ball(CarBase* car) { return car->bowler()->GetComponent<Bowler>(); }
    Collider* Body(CarBase* car) { return car->gameObject()->GetComponent<BoxCollider>(); }
    // Moves game time on, so a later hit is past the damage delay.
    void Wait(float seconds) { world->Run(static_cast<int>(seconds / Time::kFixedDeltaTime) + 1); }

    std::unique_ptr<VehicleWorld> world;
    Shown shown;
    int logToken = 0;
    CarBase* attacker = nullptr;
    CarBase* victim = nullptr;
    MatchPlayer* attackerRecord = nullptr;
    MatchPlayer* victimRecord = nullptr;
};

TEST_F(HitRule, GrowthTransferChainsAndKillsByCase) {
    struct Case {
        const char* what;
        int attackerGrowth, victimGrowth;
        bool shielded;
        int attackerAfter, victimAfter, attackerLinks, victimLinks;
        bool destroyed;
    };
    // The rows fit a transfer of the smaller growth, but at least 1, and a victim left with 0 or
    // less is destroyed. With 3 against 5 the transfer is 3, giving 6 and 2; with 0 against 0 it
    // is raised to 1, giving 1 and -1. Chains start at 8 links, and chainModVal of 2 makes them 10
    // and 6.
    const Case cases[] = {
        {"two fresh cars: the first hit kills", 0, 0, false, 1, -1, 10, 6, true},
        {"a grown victim survives with one growth less", 0, 5, false, 1, 4, 10, 6, false},
        {"the transfer is the smaller of the two growths", 3, 5, false, 6, 2, 10, 6, false},
        {"a grown attacker takes at most what the victim has", 5, 1, false, 6, 0, 10, 6, true},
        {"a shield absorbs the hit: nothing moves", 0, 0, true, 0, 0, 8, 8, false},
        {"a shield absorbs it even with growth", 2, 3, true, 2, 3, 8, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kills, coins, the damage delay and a destroyed car would otherwise carry over into the
        // next case.
        Fresh();
        attackerRecord->phantomKills = c.attackerGrowth;
        victimRecord->phantomKills = c.victimGrowth;
        if (c.shielded) victim->SetShieldActive(true);
        ASSERT_EQ(victim->ShieldActive(), c.shielded);

        Ball(attacker)->Hit(Body(victim));

        EXPECT_EQ(attackerRecord->phantomKills, c.attackerAfter);
        EXPECT_EQ(victimRecord->phantomKills, c.victimAfter);
        EXPECT_EQ(attacker->chain->LinkCount(), c.attackerLinks);
        EXPECT_EQ(victim->chain->LinkCount(), c.victimLinks);
        EXPECT_EQ(victim->isDestroyed, c.destroyed);
        // A destroyed car stays in the scene as an inactive object, which is why the victim
        // pointer can still be read here.
        EXPECT_EQ(victim->gameObject()->activeSelf(), !c.destroyed);
        EXPECT_EQ(attackerRecord->kills, c.destroyed ? 1 : 0);
        EXPECT_EQ(TestMatch::currentPoints, c.destroyed ? 10 : 0) << "kill gold goes to the player";
        EXPECT_EQ(TestMatch::globalKills, c.destroyed ? 1 : 0);
        EXPECT_FALSE(victim->ShieldActive()) << "a hit always takes the shield";
        // Two effects with similar names are told apart: "carDamaged" comes once with every
        // counted hit, shielded or not, while "damagedCar" comes just when the victim lives on by
        // giving up growth.
        EXPECT_EQ(std::count(shown.effects.begin(), shown.effects.end(), "carDamaged"), 1);
        const bool survivedByGrowth = !c.destroyed && !c.shielded;
        EXPECT_EQ(std::count(shown.effects.begin(), shown.effects.end(), "damagedCar"),
                  survivedByGrowth ? 1 : 0);
        EXPECT_TRUE(shown.texts.empty()) << "the first kill has no callout";
        shown = {};
    }
}

TEST_F(HitRule, OneHitPerBallPerDamageDelayButEveryBallCounts) {
    // Enough growth to live through every hit below, so each counted hit shows as one growth less.
    victimRecord->phantomKills = 10;
    Bowler* ball = Ball(attacker);
    ball->Hit(Body(victim));
    ball->Hit(Body(victim));  // the same touch again at once
    EXPECT_EQ(victimRecord->phantomKills, 9);

    // A second ball (another car's) hits in between: its own hit.
    CarBase* third = world->Spawn(false);
    // The third car needs a record, since a ball whose car has none is ignored.
    MatchPlayer* thirdRecord = TestMatch::AddRecord(third, false, "Other");
    // The delay belongs to the ball and not to the victim, so this hit counts at once: 9 becomes
    // 8.
    Ball(third)->Hit(Body(victim));
    EXPECT_EQ(victimRecord->phantomKills, 8);
    EXPECT_EQ(thirdRecord->phantomKills, 1);

    Wait(0.45f);
    ball->Hit(Body(victim));
    EXPECT_EQ(victimRecord->phantomKills, 8) << "still inside 500 ms";
    // Together with the 0.45 s before, about 0.55 s have passed since this ball's first hit, more
    // than the 500 ms delay. The ignored touch in between did not restart the delay. The
    // attacker's growth is 1 by now, so 1 moves again: 8 becomes 7.
    Wait(0.1f);
    ball->Hit(Body(victim));
    EXPECT_EQ(victimRecord->phantomKills, 7);
    EXPECT_EQ(attackerRecord->phantomKills, 2);
}

TEST_F(HitRule, AShieldedHitStillStampsTheCoolDown) {
    std::vector<std::string> sounds;
    int vibrations = 0;
    // Sounds on other objects are left out, so the check below covers just what plays on the
    // attacker's ball.
    CombatFeedback::playSfx = [&](const std::string& n, GameObject* on) {
        if (on == attacker->bowler()) sounds.push_back(n);
    };
    CombatFeedback::vibrateHeavy = [&] { ++vibrations; };
    victim->SetShieldActive(true);
    Bowler* ball = Ball(attacker);
    ball->Hit(Body(victim));
    EXPECT_FALSE(victim->ShieldActive());
    EXPECT_EQ(std::count(shown.effects.begin(), shown.effects.end(), "carDamaged"), 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"carDamaged"}) << "the hit sounds on the ball";
    EXPECT_EQ(vibrations, 1) << "the player's ball shakes the phone";
    // With no shield and no growth a counted hit would destroy the car, so its survival proves
    // that the absorbed hit started the delay.
    ball->Hit(Body(victim));  // within the delay: the unshielded car is not hit yet
    EXPECT_FALSE(victim->isDestroyed);
    Wait(0.55f);
    ball->Hit(Body(victim));
    EXPECT_TRUE(victim->isDestroyed);
}

TEST_F(HitRule, CalloutsFollowThePlayersKillCount) {
    const struct {
        int killsBefore;
        const char* text;
        Color color;
    } callouts[] = {
        {1, "DOUBLE KILL!", {1, 1, 1, 1}},   {2, "TRIPLE KILL!", {1, 1, 1, 1}},
        {3, "QUADRA KILL!!!", {1, 1, 1, 1}}, {4, "PENTA KILL!!!", {1.f, 0.92f, 0.016f, 1.f}},
        {5, "LEGENDARY!!!", {1, 0, 1, 1}},   {11, "LEGENDARY!!!", {1, 0, 1, 1}},
    };
    for (const auto& c : callouts) {
        SCOPED_TRACE(c.text);
        Fresh();
        // The hit adds one kill before the callout is chosen, so 1 before means the second kill
        // and "DOUBLE KILL!". From the sixth kill on the text stays the same, checked here with 5
        // and 11 before.
        attackerRecord->kills = c.killsBefore;
        Ball(attacker)->Hit(Body(victim));
        // Stops the test if there is no callout, since the lines below read element 0.
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0], c.text);
        EXPECT_EQ(shown.colors[0], c.color);
        shown = {};
    }
}

TEST_F(HitRule, ABotsKillEarnsNoCalloutsOrCoins) {
    // The fifth kill would bring a callout for the player, so silence here is due to the killer
    // being a bot.
    victimRecord->kills = 4;
    Ball(victim)->Hit(Body(attacker));  // the bot's ball destroys the player's car
    EXPECT_TRUE(attacker->isDestroyed);
    EXPECT_EQ(victimRecord->kills, 5);
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(TestMatch::currentPoints, 0);
    EXPECT_EQ(TestMatch::globalKills, 0);
    EXPECT_EQ(TestMatch::gameState, GameState::Playing) << "no player driver attached here";
}

TEST_F(HitRule, TheOwnersOwnCarAndOtherStatesDoNothing) {
    Ball(attacker)->Hit(Body(attacker));
    EXPECT_FALSE(attacker->isDestroyed);
    EXPECT_EQ(attackerRecord->phantomKills, 0);
    EXPECT_TRUE(shown.effects.empty());

    // The same hit would destroy the ungrown victim while playing, so the state alone stops it.
    TestMatch::gameState = GameState::Menu;
    Ball(attacker)->Hit(Body(victim));
    EXPECT_FALSE(victim->isDestroyed);
    EXPECT_EQ(attacker->chain->LinkCount(), 8);
}

TEST_F(HitRule, CarsOutsideTheMatchAreLoggedAndIgnored) {
    CarBase* stray = world->Spawn(false);  // no record
    Ball(stray)->Hit(Body(victim));
    EXPECT_FALSE(victim->isDestroyed);
    // The line is compared word for word, and the rule logs a different one for an unknown
    // attacker than for an unknown victim. Changing either text in the rule breaks this test.
    EXPECT_NE(std::find(shown.logs.begin(), shown.logs.end(),
                        "Samochód nie istnieje w meczu... coś się odjaniepawliło"),
              shown.logs.end());
    Ball(attacker)->Hit(Body(stray));
    EXPECT_FALSE(stray->isDestroyed);
    EXPECT_NE(
        std::find(shown.logs.begin(), shown.logs.end(), "Samochód nie istnieje w meczu ale ten uderzony..."),
        shown.logs.end());
    // The victim's record is looked up before anything is handed out, so the attacker gains no
    // links from a stray car.
    EXPECT_EQ(attacker->chain->LinkCount(), 8);
}

TEST_F(HitRule, ADropBreaksAndGivesOneRandomPowerupInsteadOfTheRunningOnes) {
    attacker->SetShieldActive(true);
    attacker->ApplyPowerup(TestMatch::powerups[1]);
    // Makes sure that both the shield and the gun are running, or the single powerup found later
    // would not prove a replacement.
    ASSERT_EQ(attacker->powerups.size(), 2u);
    GameObject* drop = world->scene->CreateGameObject("dropPackage");
    auto* d = drop->AddComponent<TestDrop>();
    auto* box = drop->AddComponent<BoxCollider>();
    Ball(attacker)->Hit(box);
    EXPECT_TRUE(d->broken);
    ASSERT_EQ(attacker->powerups.size(), 1u);
    // The pick is random between shield and gun, so the test checks the kind and not which one
    // came.
    EXPECT_TRUE(attacker->powerups[0].basePowerup.isBasic);
}

TEST_F(HitRule, ABallBreaksAPropAndOnlyThePlayerIsRewarded) {
    auto prop = [&] {
        GameObject* g = world->scene->CreateGameObject("prop_crate");
        g->AddComponent<TestDrop>();
        return g->AddComponent<BoxCollider>();
    };
    // The value works the other way round from a plain chance: 0 pays and 1 does not.
    TestMatch::propCoinChance = 0.f;  // pays on every break
    Collider* crate = prop();
    Ball(attacker)->Hit(crate);
    EXPECT_TRUE(crate->gameObject()->GetComponent<TestDrop>()->broken);
    EXPECT_EQ(TestMatch::xp, TestMatch::propRewardXp) << "the ball earns experience";
    EXPECT_EQ(TestMatch::currentPoints, TestMatch::propKillGold);
    EXPECT_TRUE(attacker->powerups.empty()) << "a prop is no drop";

    TestMatch::propCoinChance = 1.f;  // never pays
    Ball(attacker)->Hit(prop());
    // Experience is given for each broken prop whatever happens with the coins, so it doubles
    // while the coins stand still.
    EXPECT_EQ(TestMatch::xp, 2 * TestMatch::propRewardXp);
    EXPECT_EQ(TestMatch::currentPoints, TestMatch::propKillGold);

    TestMatch::propCoinChance = 0.f;
    Collider* byBot = prop();
    Ball(victim)->Hit(byBot);
    EXPECT_TRUE(byBot->gameObject()->GetComponent<TestDrop>()->broken) << "a bot's ball breaks it too";
    EXPECT_EQ(TestMatch::xp, 2 * TestMatch::propRewardXp) << "but earns nothing";
    EXPECT_EQ(TestMatch::currentPoints, TestMatch::propKillGold);
}

TEST_F(HitRule, EnabledBallsAreListedInTheArena) {
    world->Run(1);
    PlayedMapObject* played = world->arena()->playedMap.get();
    ASSERT_NE(played, nullptr);
    // Counts entries instead of looking for one, so a ball listed twice after being enabled again
    // would fail too.
    auto listed = [&](CarBase* car) {
        Collider* c = Ball(car)->thisCollider;
        return std::count_if(played->allBowlers.begin(), played->allBowlers.end(),
                             [c](const Ref<Collider>& r) { return r.get() == c; });
    };
    EXPECT_EQ(listed(attacker), 1);
    EXPECT_EQ(listed(victim), 1);
    Bowler* ball = Ball(victim);
    ball->SetEnabled(false);
    EXPECT_EQ(listed(victim), 0);
    ball->SetEnabled(true);
    EXPECT_EQ(listed(victim), 1);
    // Without an arena, enabling and disabling a ball does nothing.
    world->maps->loadedMap.reset();
    // Nothing is checked after these calls; the test passes if neither crashes without an arena.
    // The played pointer must not be used from here on.
    ball->SetEnabled(false);
    ball->SetEnabled(true);
}

TEST_F(HitRule, AVictimDownToOneLinkKeepsItAndIsStillDestroyed) {
    // Cuts 8 links to 1. The hit would take two more, but the chain stops at 1, and the car is
    // destroyed because its growth runs out, whatever its length.
    victim->chain->CutChain(7);
    ASSERT_EQ(victim->chain->LinkCount(), 1);
    Ball(attacker)->Hit(Body(victim));
    EXPECT_EQ(victim->chain->LinkCount(), 1) << "the last link stays";
    EXPECT_TRUE(victim->isDestroyed);
    EXPECT_EQ(attackerRecord->kills, 1);
    EXPECT_EQ(TestMatch::currentPoints, 10);
}

TEST_F(HitRule, TouchingTheBallVolumeRunsTheRule) {
    // Played out in physics: the rival drives into the ball of the parked player.
    GameObject* ball = attacker->bowler();
    attacker->carMaxSpeed = 0.f;
    world->Run(25);
    // A point 0.9 behind the ball along the parked car's heading. The rival faces the same way, so
    // driving forward takes it into the ball.
    const Vector3 at = ball->transform()->position() - attacker->transform()->forward() * 0.9f;
    world->Place(victim, at, LookRotation(attacker->transform()->forward()));
    TestMatch::currentPlayerLevel = 10;
    // Stops at the first kill and gives up after 100 fixed steps, so a missed contact fails the
    // test instead of hanging it.
    for (int i = 0; i < 100 && !victim->isDestroyed; ++i)
        world->Run(1);
    EXPECT_TRUE(victim->isDestroyed);
    EXPECT_EQ(attackerRecord->kills, 1);
}

}  // namespace
}  // namespace td
