// The car's own rules: levelling, top speed by level, the steering command, the zone clock, powerup
// clocks, destruction with shield, growth and force, and respawning.
#include <gtest/gtest.h>

#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Checks the rules a car applies to itself, mostly twice: the bare formula on a table of numbers,
// then its effect on a spawned car. Tests of a single step call FixedUpdate, Update or MoveForward
// by hand, often on a kinematic body so that physics adds nothing; tests of clocks run whole
// frames of 0.02 s. Powerups, damage and respawning then work on the car's list of running
// powerups and its match record. Much of the setting is static TestMatch state, so the order of
// assignments and frames within a test matters.
TEST(CarRules, LevellingDecaysPitchAndRollThenSnaps) {
    const struct {
        float degrees, step, expected;
    } cases[] = {
        {10.f, 0.02f, 10.f * std::pow(0.05f, 0.02f) - 2.4f},  // about 7.02
        {350.f, 0.02f, -(10.f * std::pow(0.05f, 0.02f) - 2.4f)},
        {2.4f, 0.02f, 0.f},  // below 120 x step after the decay: level at once
        {2.6f, 0.02f, 0.f},  // 2.6 x 0.942 = 2.45 is still above 2.4, by a hair
        {0.f, 0.02f, 0.f},
        {90.f, 0.1f, 90.f * std::pow(0.05f, 0.1f) - 12.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        // The angle first shrinks by the factor 0.05^step and then loses 120 x step degrees, never
        // crossing zero. For 10 degrees and 0.02 s: 10 x 0.942 = 9.42, less 2.4 gives 7.02. 350 is
        // taken as -10 and gives -7.02.
        const float got = CarBase::LevelAngle(c.degrees, c.step);
        // The table's 0 is not the real result for 2.6 degrees: 2.449 - 2.4 leaves about 0.049, so
        // this entry is compared with the formula instead.
        if (c.expected == 0.f && c.degrees == 2.6f)
            EXPECT_NEAR(got, 2.6f * std::pow(0.05f, 0.02f) - 2.4f, 1e-4f);
        else
            EXPECT_NEAR(got, c.expected, 1e-4f);
    }
    EXPECT_NEAR(CarBase::LevelAngle(10.f, 0.02f), 7.02f, 0.01f);

    // On a car: a 10 degree pitch becomes about 7.02 after one physics step, in any game state (roll
    // on the ground is the angle limiter's to remove).
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    car->_rigidBody->SetKinematic(true);  // only the levelling turns it
    car->transform()->SetEulerAngles(Vector3(10.f, 30.f, 0.f));
    car->FixedUpdate();
    EXPECT_NEAR(car->transform()->eulerAngles().x, 7.02f, 0.01f);
    EXPECT_NEAR(car->transform()->eulerAngles().y, 30.f, 0.01f);
    car->jumpTime = 1.f;  // stunt time suspends levelling
    car->transform()->SetEulerAngles(Vector3(10.f, 30.f, 0.f));
    car->FixedUpdate();
    EXPECT_NEAR(car->transform()->eulerAngles().x, 10.f, 0.01f);
}

TEST(CarRules, InFlightPitchIsBroughtBackWithinTheLimitAndRollGoes) {
    // One step may correct at most 90 x 0.02 = 1.8 degrees.
    const float step = 0.02f, fix = 90.f * step;
    const struct {
        const char* what;
        Vector3 angles;
        bool onGround;
        Vector3 expected;
    } cases[] = {
        {"30 nose down is within the limit", {30.f, 10.f, 5.f}, false, {30.f, 10.f, 0.f}},
        {"60 nose down returns at 90 per second", {60.f, 10.f, 0.f}, false, {60.f - fix, 10.f, 0.f}},
        {"just above the limit stops at it", {45.5f, 10.f, 0.f}, false, {45.f, 10.f, 0.f}},
        {"60 nose up returns at 90 per second", {300.f, 10.f, 0.f}, false, {300.f + fix, 10.f, 0.f}},
        {"just beyond the nose-up limit stops at it", {314.5f, 10.f, 0.f}, false, {315.f, 10.f, 0.f}},
        {"20 nose up is within the limit", {340.f, 10.f, 0.f}, false, {340.f, 10.f, 0.f}},
        {"on the ground only roll goes", {60.f, 10.f, 30.f}, true, {60.f, 10.f, 0.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Angles run from 0 to 360, so 60 degrees nose up reads 300 and the upper limit is 315. A
        // correction never passes the limit: 45.5 - 1.8 would be 43.7, but the result is 45; 314.5
        // + 1.8 would be 316.3, but it is 315.
        const Vector3 got = AngleLimiter::Limit(c.angles, c.onGround, 45.f, 90.f, step);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f);
    }

    // On a flying car, pitched 60 degrees nose down during a stunt (so the car's own levelling waits):
    // a quarter of a second later it is at 45 and stays there.
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    car->_rigidBody->SetKinematic(true);
    auto* limiter = car->gameObject()->GetComponent<AngleLimiter>();
    ASSERT_NE(limiter, nullptr);
    car->isOnGround = false;
    car->jumpTime = 10.f;
    car->transform()->SetEulerAngles(Vector3(60.f, 30.f, 0.f));
    for (int i = 0; i < 5; ++i)
        limiter->FixedUpdate();
    // Five steps of 1.8 take off 9 degrees, 60 to 51. The ten after them could take 18 more, down
    // to 33, but the limit holds the car at 45.
    EXPECT_NEAR(car->transform()->eulerAngles().x, 51.f, 0.01f);
    for (int i = 0; i < 10; ++i)
        limiter->FixedUpdate();
    EXPECT_NEAR(car->transform()->eulerAngles().x, 45.f, 0.01f);
    EXPECT_NEAR(car->transform()->eulerAngles().y, 30.f, 0.01f);
}

TEST(CarRules, APusherPushesBodiesInItsVolumeAlongItsOwnAxes) {
    VehicleWorld world;
    GameObject* field = world.scene->CreateGameObject("pusher");
    field->transform()->SetRotation(AngleAxis(90.f, vec3::up));  // its +z is the world's +x
    auto* pusher = field->AddComponent<Pusher>();
    pusher->force = Vector3(0.f, 0.f, 2.f);
    GameObject* crate = world.scene->CreateGameObject("crate");
    crate->transform()->SetPosition(Vector3(0.f, 30.f, 0.f));  // floating, far from everything
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // Without drag the speed depends on force and time alone, so it can be worked out exactly and
    // must stay constant once the push ends.
    rb->SetDrag(0.f);
    Collider* body = crate->AddComponent<BoxCollider>();
    auto* bare = world.scene->CreateGameObject("wall")->AddComponent<BoxCollider>();
    pusher->OnTriggerEnter(body);
    pusher->OnTriggerEnter(bare);  // no body: not pushed, and no failure
    world.Run(50);                 // 2 N on 1 kg for one second
    // 50 steps of 0.02 s make one second, and 2 N on 1 kg for one second gives 2 units a second.
    // The push is given along z but arrives along the world's x, so the force turns with the
    // pusher.
    EXPECT_NEAR(rb->velocity().x, 2.f, 0.05f) << "pushed along the pusher's turned axis";
    EXPECT_NEAR(rb->velocity().z, 0.f, 1e-3f);
    pusher->OnTriggerExit(body);
    world.Run(10);
    EXPECT_NEAR(rb->velocity().x, 2.f, 0.05f) << "a body that left is pushed no more";
}

TEST(CarRules, BotTopSpeedRisesWithThePlayersLevel) {
    VehicleWorld world;
    CarBase* bot = world.Spawn(false);
    CarBase* player = world.Spawn(true);
    // A bot's factor is 0.7 + 0.03 x level, capped at 1: level 5 gives 0.85, level 10 reaches 1
    // and level 25 stays there. The player's own car ignores the level.
    const struct {
        int level;
        float factor;
    } cases[] = {{0, 0.7f}, {1, 0.73f}, {5, 0.85f}, {9, 0.97f}, {10, 1.f}, {25, 1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // The speed is worked out on each call, so a new level counts at once for a bot that is
        // already spawned.
        TestMatch::currentPlayerLevel = c.level;
        EXPECT_NEAR(bot->CarMaxSpeed(), c.factor * bot->carMaxSpeed, 1e-5f);
        EXPECT_FLOAT_EQ(player->CarMaxSpeed(), player->carMaxSpeed);
    }
}

TEST(CarRules, SteeringCommandsAreClamped) {
    EXPECT_FLOAT_EQ(CarInput(0.4f).turningSpeed, 0.4f);
    EXPECT_FLOAT_EQ(CarInput(-3.f).turningSpeed, -1.f);
    EXPECT_FLOAT_EQ(CarInput(7.f).turningSpeed, 1.f);
    // NaN compares false with everything and would slip through a plain clamp, so it has to become
    // 0, straight ahead, in a way of its own.
    EXPECT_FLOAT_EQ(CarInput(std::nanf("")).turningSpeed, 0.f);
    EXPECT_FLOAT_EQ(CarInput::left().turningSpeed, -1.f);
}

TEST(CarRules, ACarAtRestDoesNotTurnAndDriftIsRemoved) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    TestMatch::gameState = GameState::Playing;
    car->carMaxSpeed = 0.f;  // no thrust
    car->currentInput = CarInput::right();
    const float yaw = car->transform()->eulerAngles().y;
    // The spawned car may still carry a little speed, and the turn depends on speed; with none
    // left, full right lock must not change the heading.
    car->RemoveAllVelocities();
    car->FixedUpdate();
    EXPECT_NEAR(car->transform()->eulerAngles().y, yaw, 1e-3f);

    // Moving sideways and faster than the top speed along its axis: no thrust, and the drift goes.
    car->carMaxSpeed = 1.f;
    const Vector3 f = car->transform()->forward(), r = car->transform()->right();
    // Twice the top speed forward, one unit sideways and half a unit downward. MoveForward takes
    // only the sideways part: the forward 2 is neither pushed further nor braked to 1, and the
    // fall is kept so that gravity goes on working.
    car->_rigidBody->SetVelocity(f * 2.f + r * 1.f + Vector3(0.f, -0.5f, 0.f));
    car->MoveForward();
    const Vector3 v = car->_rigidBody->velocity();
    EXPECT_NEAR(glm::dot(v, r), 0.f, 1e-4f);
    EXPECT_NEAR(glm::dot(v, f), 2.f, 1e-3f);
    EXPECT_NEAR(v.y, -0.5f, 1e-4f);
}

TEST(CarRules, ZoneClockRunsOnlyOutsideTheCircleDuringPlay) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    // Held in place, so its distance from the centre stays the same and only the radius decides
    // inside or outside.
    car->_rigidBody->SetKinematic(true);
    // Lies between 25 frames (0.50 s) and 26 frames (0.52 s), so rounding in the summed time
    // cannot shift the frame in which the car is destroyed.
    TestMatch::killTime = 0.51f;
    car->Update();
    EXPECT_EQ(car->timeOutsideZone, 0.f) << "no kill zone: never outside";

    TestMatch::zoneRadius = 2.f;  // the spawn point lies about 9 units out
    TestMatch::gameState = GameState::Menu;
    world.Run(10);
    EXPECT_EQ(car->timeOutsideZone, 0.f) << "not during the menu";
    TestMatch::gameState = GameState::Playing;
    world.Run(20);
    EXPECT_NEAR(car->timeOutsideZone, 0.4f, 1e-3f);
    TestMatch::zoneRadius = 50.f;
    world.Run(1);
    EXPECT_EQ(car->timeOutsideZone, 0.f) << "back inside: the clock resets";
    TestMatch::zoneRadius = 2.f;
    // The clock was reset just above, so these 25 frames count from zero; the 0.4 s gathered
    // earlier no longer matter.
    world.Run(25);
    EXPECT_FALSE(car->isDestroyed) << "0.5 s outside is within killTime";
    world.Run(1);
    EXPECT_TRUE(car->isDestroyed) << "the first frame beyond killTime";
}

class CarPowerups : public ::testing::Test {
  protected:
    void SetUp() override {
        Powerup shield;
        shield.powerup = PowerupType::SHIELD;
        shield.isBasic = true;
        shield.time = 2;
        // The gun and the saw are copies of the shield, so all three are basic and last 2 seconds.
        // The tests pick them by place: 0 shield, 1 gun, 2 saw.
        Powerup gun = shield;
        gun.powerup = PowerupType::MACHINEGUN;
        Powerup saw = shield;
        saw.powerup = PowerupType::CHAINSAW;
        saw.additionalTemplate = "testSaw";
        TestMatch::powerups = {shield, gun, saw};
        // The saw's template has to carry a BowlerExtension, because mounting links that component
        // to the car's ball.
        Templates::Register("testSaw", [](GameObject& root) { root.AddComponent<BowlerExtension>(); });
        car = world.Spawn(false);
    }
    VehicleWorld world;
    CarBase* car = nullptr;
};

TEST_F(CarPowerups, ClocksRunOnlyDuringPlayAndTwoOfAKindRunSideBySide) {
    car->ApplyPowerup(TestMatch::powerups[1]);
    world.Run(5);
    car->ApplyPowerup(TestMatch::powerups[1]);
    EXPECT_TRUE(car->Shooting());
    world.Run(50);  // Menu: time stands still
    // 55 frames have passed since the first gun was applied, yet its full 2 seconds are left.
    EXPECT_FLOAT_EQ(car->powerups[0].activeTime, 2.f);
    TestMatch::gameState = GameState::Playing;
    world.Run(50);
    ASSERT_EQ(car->powerups.size(), 2u);
    // Together with the 50 frames before, this makes 105 x 0.02 = 2.1 s of play, just over the 2
    // seconds both timers started with.
    world.Run(55);
    EXPECT_EQ(car->powerups.size(), 0u) << "both timers ran out";
    EXPECT_FALSE(car->Shooting());
}

TEST_F(CarPowerups, ShieldAbsorbsOneHitUnlessForced) {
    car->SetShieldActive(true);
    // Unlike ApplyPowerup, which adds a second entry for the same kind, this keeps a single shield
    // in the list.
    car->SetShieldActive(true);  // renews the running one
    EXPECT_EQ(car->powerups.size(), 1u);
    // False means that the car was not destroyed by this call; the hit still cost it the shield.
    EXPECT_FALSE(car->Destruct(false));
    EXPECT_FALSE(car->ShieldActive());
    EXPECT_FALSE(car->isDestroyed);
    car->SetShieldActive(true);
    EXPECT_TRUE(car->Destruct(true)) << "force destroys a shielded car in the same call";
    EXPECT_FALSE(car->ShieldActive());
    // The same false also answers a hit on a car that is already gone, so one destruction is never
    // reported twice, even with force.
    EXPECT_FALSE(car->Destruct(true)) << "already destroyed";
    EXPECT_FALSE(car->gameObject()->activeSelf());
}

TEST_F(CarPowerups, GrowthKeepsACarAliveUnlessForced) {
    TestMatch::StartMatch();
    MatchPlayer* me = TestMatch::AddRecord(car, false, "Bot");
    // One phantom kill is enough to count as grown. No shield is running, so the growth alone
    // saves the car below.
    me->phantomKills = 1;
    std::vector<std::string> effects;
    // Notes the effect names and creates nothing; they tell a hit that was survived from a real
    // destruction, beyond what the return value says.
    CombatFeedback::spawnEffect = [&](const std::string& n, const Vector3&, Transform*) -> GameObject* {
        effects.push_back(n);
        return nullptr;
    };
    EXPECT_FALSE(car->Destruct(false));
    EXPECT_EQ(effects, std::vector<std::string>{"damagedCar"});
    EXPECT_TRUE(car->Destruct(true));
    EXPECT_EQ(effects.back(), "destroyedCar");
}

TEST_F(CarPowerups, ChainsawMountsOnTheCarWithTheBallsRule) {
    car->ApplyPowerup(TestMatch::powerups[2]);
    ASSERT_EQ(car->powerups.size(), 1u);
    ASSERT_EQ(car->powerups[0].toDestroy.size(), 1u);
    GameObject* saw = car->powerups[0].toDestroy[0].get();
    EXPECT_EQ(saw->transform()->parent(), car->transform());
    EXPECT_LT(Distance(saw->transform()->position(), car->transform()->Find("CHAINSAW")->position()), 1e-4f);
    // The saw is tied to the ball of the car that carries it, so it follows that ball's rule for
    // what it may hit.
    EXPECT_EQ(saw->GetComponent<BowlerExtension>()->bowler.get(), car->bowler()->GetComponent<Bowler>());
    // Without a mount the blade sits at the car's own position.
    DestroyImmediate(car->transform()->Find("CHAINSAW")->gameObject());
    // The first saw is still running, so the new one is the second entry, index 1.
    car->ApplyPowerup(TestMatch::powerups[2]);
    EXPECT_LT(Distance(car->powerups[1].toDestroy[0]->transform()->position(), car->transform()->position()),
              1e-4f);
}

TEST_F(CarPowerups, RandomPowerupReplacesTheRunningOnesAndTellsThePlayer) {
    std::vector<std::string> texts;
    CombatFeedback::replaceText = [&](const std::string& t, Color) { texts.push_back(t); };
    // Set by hand on a bot, since the text goes only to the player.
    car->isPlayer = true;
    car->SetShieldActive(true);
    car->ApplyPowerup(TestMatch::powerups[1]);
    car->ApplyRandomPowerup();
    // Two powerups were running before; the random one takes the place of both and does not join
    // them.
    ASSERT_EQ(car->powerups.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // Indexed by the enum's value, so the order must match the enumerators SHIELD, MACHINEGUN,
    // CHAINSAW.
    const char* names[] = {"SHIELD!", "MACHINE GUN!", "CHAINSAW!"};
    EXPECT_EQ(texts[0], names[static_cast<int>(car->powerups[0].basePowerup.powerup)]);
}

TEST(CarRespawn, RespawnTakesTheNextPointAndResetsTheCar) {
    VehicleWorld world;
    CarBase* player = world.Spawn(true);
    TestMatch::StartMatch();
    MatchPlayer* me = TestMatch::AddRecord(player, true, "YOU");
    me->phantomKills = 3;
    player->timeOutsideZone = 2.f;
    ASSERT_TRUE(player->Destruct(true));
    world.Run(1);
    // Read before Respawn, which takes the front point and moves it to the back of the list.
    GameObject* expected = world.arena()->spawnPoints.front().get();
    player->Respawn(false);
    EXPECT_FALSE(player->isDestroyed);
    EXPECT_TRUE(player->gameObject()->activeSelf()) << "the player's car comes back into play";
    // The growth is lost with the respawn, so the car no longer survives an unforced hit because
    // of it.
    EXPECT_EQ(me->phantomKills, 0);
    EXPECT_EQ(player->timeOutsideZone, 0.f);
    EXPECT_EQ(player->chain->LinkCount(), 8) << "chain and ball rebuilt";
    ASSERT_NE(player->bowler(), nullptr);
    const Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.x, expected->transform()->position().x, 1e-4f);
    EXPECT_NEAR(p.z, expected->transform()->position().z, 1e-4f);
    EXPECT_NEAR(p.y, world.arena()->groundHeight, 1e-4f);
    EXPECT_EQ(world.arena()->spawnPoints.back().get(), expected);

    // Respawn(true) goes to the player's place and still moves the rotation on.
    GameObject* next = world.arena()->spawnPoints.front().get();
    // The car is alive this time: Respawn also moves a car that was not destroyed.
    player->Respawn(true);
    EXPECT_EQ(world.arena()->spawnPoints.back().get(), next);
    EXPECT_NEAR(player->transform()->position().x, world.arena()->playerSpawnPoint->transform()->position().x,
                1e-4f);
}

TEST(CarRespawn, EraseRemovesCarChainAndBall) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    // A Ref turns false once its object is gone, where a plain pointer would be left dangling and
    // could not be tested.
    Ref<GameObject> carObject = car->gameObject();
    // Copied, because the chain that owns the list is removed along with the car.
    std::vector<Ref<GameObject>> parts = car->chain->chainObjects;
    car->Erase();
    world.Run(1);
    EXPECT_FALSE(carObject);
    for (const auto& p : parts)
        EXPECT_FALSE(p);
}

}  // namespace
}  // namespace td
