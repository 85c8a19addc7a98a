// A car that drives its nose into a rock or into another car is not pinned there. A car at rest does
// not turn, so a car that stood with its flat front pressed against something stayed there for the rest
// of the match; the rounded nose makes such a contact give way.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "vehicles/car_driver.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Straight ahead into whatever is there; after `lockAfter` seconds full lock to one side, as a bot does
// when its whiskers see a wall ahead.
struct StraightThenLock : CarDriver {
    StraightThenLock(CarBase* c, float lockAfter) : CarDriver(c), lockAfter(lockAfter) {}
    CarInput GetCurrentInput() override { return CarInput(Time::time() < lockAfter ? 0.f : 1.f); }
    float lockAfter;
};

// How far a car went over the last seconds of a run: along its path, and from where it was.
struct Travel {
    float path = 0.f;
    float displacement = 0.f;
};

std::vector<Travel> DriveAll(VehicleWorld& world, const std::vector<CarBase*>& cars, float seconds,
                             float lastSeconds) {
    TestMatch::gameState = GameState::Playing;
    TestMatch::currentPlayerLevel = 10;  // bots at full speed
    const int frames = static_cast<int>(seconds / Time::kFixedDeltaTime);
    const int tailStart = frames - static_cast<int>(lastSeconds / Time::kFixedDeltaTime);
    std::vector<Travel> travel(cars.size());
    std::vector<Vector3> last(cars.size()), tailFrom(cars.size());
    for (int f = 0; f < frames; ++f) {
        world.Run(1);
        for (size_t i = 0; i < cars.size(); ++i) {
            const Vector3 now = cars[i]->transform()->position();
            if (f == tailStart) tailFrom[i] = now;
            if (f > tailStart) travel[i].path += Distance(now, last[i]);
            last[i] = now;
        }
    }
    for (size_t i = 0; i < cars.size(); ++i)
        travel[i].displacement = Distance(last[i], tailFrom[i]);
    return travel;
}

TEST(CarPinning, ACarDrivingIntoARockSlidesOffAndDrivesOn) {
    // map01 has a 1 x 1 rock at (4, 3); the car comes at its south face a few degrees off square.
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    ASSERT_NE(car, nullptr);
    world.Place(car, Vector3(4.1f, 0.f, 5.2f), AngleAxis(183.f, vec3::up));
    car->driver = std::make_unique<StraightThenLock>(car, 3.f);
    const Travel t = DriveAll(world, {car}, 12.f, 2.f)[0];
    std::printf("[pinning] rock: %.2f travelled in the last 2 s\n", t.path);
    EXPECT_GT(t.path, 1.f) << "the car is still pressed against the rock";
}

TEST(CarPinning, TwoCarsMeetingNoseToNoseDoNotStandStill) {
    VehicleWorld world;
    CarBase* a = world.Spawn(false);
    CarBase* b = world.Spawn(false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Open ground west of the centre, the two cars almost in line, both thrusting straight on. They
    // turn about each other, nose on nose, until something else comes by: slowly, but never at a stand.
    world.Place(a, Vector3(-2.f, 0.f, -1.5f), AngleAxis(0.f, vec3::up));
    world.Place(b, Vector3(-1.95f, 0.f, 1.5f), AngleAxis(180.f, vec3::up));
    a->driver = std::make_unique<StraightThenLock>(a, 1e9f);
    b->driver = std::make_unique<StraightThenLock>(b, 1e9f);
    const std::vector<Travel> t = DriveAll(world, {a, b}, 18.f, 10.f);
    std::printf("[pinning] nose to nose, last 10 s: moved %.2f and %.2f\n", t[0].displacement,
                t[1].displacement);
    EXPECT_GT(t[0].displacement, 0.1f);
    EXPECT_GT(t[1].displacement, 0.1f);
}

}  // namespace
}  // namespace td
