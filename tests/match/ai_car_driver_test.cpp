// The bot driver's choices, on the real arena: nothing around means straight ahead, whiskers turn it
// away from obstacles, the look-ahead makes it shy away from (or go for) a car it is about to meet,
// and the way back into the safe circle wins when the car has been out long enough.
#include <gtest/gtest.h>

#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "scenarios/game_world.h"

namespace td {
namespace {

using testing_support::GameWorld;

TEST(AICarDriver, PersonalityForTheLevel) {
    const std::vector<AISettings> bands = {{0, 0.1f}, {3, 0.2f}, {6, 0.3f}};
    EXPECT_FLOAT_EQ(AICarDriver::ForLevel(bands, 1).foresight, 0.1f);
    EXPECT_FLOAT_EQ(AICarDriver::ForLevel(bands, 3).foresight, 0.2f);
    EXPECT_FLOAT_EQ(AICarDriver::ForLevel(bands, 50).foresight, 0.3f);
    const std::vector<AISettings> high = {{5, 0.7f}, {9, 0.9f}};
    EXPECT_FLOAT_EQ(AICarDriver::ForLevel(high, 1).foresight, 0.7f) << "none fits: the first band";
}

struct Lone {
    GameWorld world{{.bots = 0}};
    CarBase* car = nullptr;
    Lone() {
        car = world.playerCar();
        // In the open middle of the arena, facing along +x.
        car->_rigidBody->Teleport(Vector3(0.f, 1.f, 0.f), Euler(0.f, 90.f, 0.f));
        world.Run(1);
    }
};

TEST(AICarDriver, NothingAroundDrivesStraightAndEasesBackToCentre) {
    Lone lone;
    AISettings calm;
    calm.randomness = 0.f;
    AICarDriver driver(lone.car, calm);
    driver.lastInput = 1.f;
    const CarInput first = driver.GetCurrentInput();
    EXPECT_NEAR(first.turningSpeed, 1.f - 8.f * Time::deltaTime(), 1e-4f);
    for (int i = 0; i < 10; ++i)
        driver.GetCurrentInput();
    EXPECT_FLOAT_EQ(driver.GetCurrentInput().turningSpeed, 0.f);
    EXPECT_LE(driver.overrideLogicTime, 0.f) << "no swerves without randomness";
}

TEST(AICarDriver, OutsideTheCircleTurnsTowardsTheCentre) {
    Lone lone;
    AISettings homing;
    homing.randomness = 0.f;
    homing.zoneAvoider = 60.f;
    lone.car->_rigidBody->Teleport(Vector3(3.f, 1.f, -3.f), Euler(0.f, 90.f, 0.f));
    lone.world.Run(1);
    lone.car->timeOutsideZone = 2.f;
    const Vector3 f = AICarDriver::Flatten(lone.car->transform()->forward());
    const Vector3 p = lone.car->transform()->position();
    const Vector3 centre = -AICarDriver::Flatten(p);
    ASSERT_GT(Angle(f, centre), 40.f) << "the centre must lie clearly to one side";
    // Negative y of forward x centre: the centre is on the car's left.
    const float side = glm::cross(f, centre).y;
    AICarDriver driver(lone.car, homing);
    float steer = 0.f;
    for (int i = 0; i < 5; ++i)
        steer = driver.GetCurrentInput().turningSpeed;
    EXPECT_GT(steer * side, 0.f) << "steers towards the centre (side " << side << ", steer " << steer << ")";
}

// The car standing still where the test put it, so this frame's positions are exactly those.
void Hold(CarBase* car, const Vector3& at) {
    car->_rigidBody->Teleport(at, Euler(0.f, 90.f, 0.f));
    car->_rigidBody->SetVelocity(vec3::zero);
    car->_rigidBody->SetAngularVelocity(vec3::zero);
}

TEST(AICarDriver, WhiskersTurnAwayFromObstaclesAndLeftWinsWhenBothSidesAreFree) {
    struct Case {
        const char* name;
        float lateral, width, ahead, depth;  // the obstacle box relative to the whiskers' origin
        float sign;                          // -1 steers left, +1 right
    };
    const Case cases[] = {{"narrow post straight ahead", 0.f, 0.2f, 0.5f, 0.1f, -1.f},
                          {"wall ahead and to the left", -0.46f, 0.88f, 0.45f, 0.3f, 1.f}};
    for (const Case& c : cases) {
        Lone lone;
        const float ground = MapsManager::Instance->loadedMap->groundHeight;
        Hold(lone.car, Vector3(0.f, 1.f, 0.f));
        const Vector3 F = AICarDriver::Flatten(lone.car->transform()->forward());
        const Vector3 right = AICarDriver::Flatten(lone.car->transform()->right());
        const Vector3 P = lone.car->transform()->position();
        const Vector3 origin = Vector3(P.x, ground + 0.05f, P.z) + F * 0.2f;
        GameObject* wall = lone.world.scene->CreateGameObject("wall");
        wall->layer = kObstacleLayer;
        wall->transform()->SetPositionAndRotation(origin + F * c.ahead + right * c.lateral,
                                                  Euler(0.f, 90.f, 0.f));
        wall->AddComponent<BoxCollider>()->SetSize(Vector3(c.width, 1.f, c.depth));
        lone.world.Run(1);
        Hold(lone.car, P);

        AISettings calm;
        calm.randomness = 0.f;
        AICarDriver driver(lone.car, calm);
        const float steer = driver.GetCurrentInput().turningSpeed;
        EXPECT_FLOAT_EQ(steer, c.sign * 8.f * Time::deltaTime()) << c.name;
        EXPECT_LE(driver.overrideLogicTime, 0.f) << c.name;
    }
}

TEST(AICarDriver, ACarAboutToBeMetIsShunnedOrHuntedAndNoSwerveStartsThen) {
    struct Case {
        const char* name;
        float foresight, pussyness, randomness;
        float sign;  // of the first steering step; 0: straight
        bool swerve;
    };
    const Case cases[] = {
        {"shy bot turns away", 1.f, 3.f, 0.f, -1.f, false},
        {"bold bot turns towards", 1.f, -3.f, 0.f, 1.f, false},
        {"no look-ahead when foresight is spent", -2.f, -3.f, 0.f, 0.f, false},
        {"alert: no swerve however random", 1.f, -3.f, 1000.f, 0.f, false},
        {"nothing seen: the swerve comes", -2.f, -3.f, 1000.f, 0.f, true},
    };
    for (const Case& c : cases) {
        GameWorld world{{.bots = 1}};
        ASSERT_TRUE(world.Play()) << c.name;
        world.AnswerTop();
        world.Run(2);
        CarBase* me = world.playerCar();
        CarBase* bot = nullptr;
        for (auto& p : world.match().players)
            if (!p->isPlayer) bot = p->car.get();
        ASSERT_NE(bot, nullptr);
        Hold(me, Vector3(0.f, 1.f, 0.f));
        // The bot just off the player's right, closer than half a unit: the two are about to meet.
        Hold(bot, me->transform()->position() + AICarDriver::Flatten(me->transform()->right()) * 0.4f);
        ASSERT_GT(Distance(bot->bowler()->transform()->position(), me->transform()->position()), 0.5f);

        AISettings s;
        s.foresight = c.foresight;
        s.pussyness = c.pussyness;
        s.randomness = c.randomness;
        AICarDriver driver(me, s);
        const float steer = driver.GetCurrentInput().turningSpeed;
        if (c.randomness == 0.f) {
            EXPECT_FLOAT_EQ(steer, c.sign * 8.f * Time::deltaTime()) << c.name;
        }
        EXPECT_EQ(driver.overrideLogicTime > 0.f, c.swerve) << c.name;
    }
}

}  // namespace
}  // namespace td
