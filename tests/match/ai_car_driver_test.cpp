// The bot driver's choices, on the real arena: nothing around means straight ahead, and the way back
// into the safe circle wins when the car has been out long enough.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace td
