// Driving: a car pushed for two seconds moves forward by more than its length and stays level, and
// reaches its top speed on a straight run.
#include <gtest/gtest.h>

#include <cstdio>

#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

TEST(CarDrive, ThrustForTwoSecondsMovesForwardAndStaysLevel) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);  // spawn0 faces the arena centre across open ground
    ASSERT_NE(car, nullptr);
    const Vector3 start = car->transform()->position();
    const Vector3 forward = car->transform()->forward();
    const float length = car->gameObject()->GetComponent<BoxCollider>()->size().z;
    TestMatch::gameState = GameState::Playing;
    TestMatch::currentPlayerLevel = 10;  // bots at full speed
    world.Run(100);
    const Vector3 moved = car->transform()->position() - start;
    const Vector3 e = car->transform()->eulerAngles();
    const float pitch = e.x > 180.f ? 360.f - e.x : e.x, roll = e.z > 180.f ? 360.f - e.z : e.z;
    std::printf("[drive] 2 s: %.3f forward, %.3f sideways, speed %.3f, pitch %.2f roll %.2f\n",
                glm::dot(moved, forward), Magnitude(moved - forward * glm::dot(moved, forward)),
                Magnitude(car->_rigidBody->velocity()), pitch, roll);
    EXPECT_GE(glm::dot(moved, forward), length);
    EXPECT_LT(pitch, 2.f);
    EXPECT_LT(roll, 2.f);
    EXPECT_TRUE(car->isOnGround);
    world.Run(150);
    std::printf("[drive] 5 s: speed %.3f of %.3f\n", Magnitude(car->_rigidBody->velocity()),
                car->CarMaxSpeed());
    EXPECT_GT(Magnitude(car->_rigidBody->velocity()), 0.8f * car->CarMaxSpeed());
}

TEST(CarDrive, NothingMovesOutsidePlay) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    const Vector3 start = car->transform()->position();
    world.Run(100);  // Menu: no thrust
    EXPECT_LT(Distance(car->transform()->position(), start), 0.15f) << "only the chain settling moves it";
}

}  // namespace
}  // namespace td
