// Growth makes a car and its ball bigger in steps; the ground detector counts only the ground layer.
#include <gtest/gtest.h>

#include "vehicles/car_ground_detector.h"
#include "vehicles/car_scaler.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Each case sets the growth, runs one Update by hand and compares the scales. The cases build on
// each other, since whether the car is resized depends on the size applied before.
TEST(Growth, SizesFollowGrowthWithinBoundsAndInSteps) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    auto* scaler = car->gameObject()->GetComponent<CarScaler>();
    // With these values growth 3 gives a ball of 1 + 3 * 0.1 = 1.3 and a car of 1 + 0.3 * 0.1 =
    // 1.03. The ball's bound does not hold the car back: at growth 30 the ball stops at 1.6 while
    // the car reaches 1.3.
    scaler->ballScalePerKill = 0.1f;
    scaler->maxBallScale = 1.6f;
    scaler->carScaleAgainstBallScale = 0.1f;
    TestMatch::StartMatch();
    MatchPlayer* me = TestMatch::AddRecord(car, false, "Bot");
    TestMatch::gameState = GameState::Playing;
    GameObject* ball = car->bowler();
    const struct {
        int growth;
        float car, ball;
    } cases[] = {
        {0, 1.f, 1.f},    {-4, 1.f, 1.f},    // never below the base
        {3, 1.03f, 1.3f}, {4, 1.04f, 1.4f},  // the car's 0.01 step is not more than 0.01: only the ball moves
        {10, 1.1f, 1.6f}, {30, 1.3f, 1.6f},  // the ball stops at its bound
    };
    float carApplied = 1.f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.growth);
        me->phantomKills = c.growth;
        scaler->Update();
        // From 1.03 to 1.04 is no more than a step, so the car stays at 1.03; from there to 1.1 it
        // is resized. The extra 1e-6 absorbs float rounding at exactly one step.
        const float want = std::fabs(c.car - carApplied) > 0.01f + 1e-6f ? c.car : carApplied;
        EXPECT_NEAR(car->transform()->localScale().x, want, 1e-4f);
        carApplied = car->transform()->localScale().x;
        EXPECT_NEAR(ball->transform()->localScale().x, c.ball, 1e-4f);
    }
    // A respawn applies the base sizes at once.
    me->phantomKills = 0;
    // The transforms are still at 1.3 and 1.6, but the remembered scales now look close enough to
    // 1 to be skipped. Only the force flag gets the base sizes applied, and Update then clears it.
    scaler->lastCarScale = scaler->lastBowlerScale = 1.005f;  // within a step of the base
    scaler->forceUpdateScale = true;
    scaler->Update();
    EXPECT_FLOAT_EQ(car->transform()->localScale().x, 1.f);
    EXPECT_FLOAT_EQ(ball->transform()->localScale().x, 1.f);
    EXPECT_FALSE(scaler->forceUpdateScale);

    TestMatch::gameState = GameState::Menu;
    me->phantomKills = 10;
    EXPECT_EQ(scaler->kills(), 0.f) << "no growth in the menu";
}

TEST(Ground, OnlyGroundLayerObjectsCountAndTheLastOneDecides) {
    VehicleWorld world;
    CarBase* car = world.Spawn(false);
    auto* detector = car->gameObject()->GetComponentInChildren<CarGroundDetector>();
    ASSERT_NE(detector, nullptr);
    world.Run(5);
    EXPECT_TRUE(car->isOnGround) << "resting on the arena";

    // Drops the arena contact. From here on no frame runs, so the detector knows only what the
    // test hands it.
    detector->colliding.clear();
    GameObject* a = world.scene->CreateGameObject("groundA");
    a->layer = kGroundLayer;
    auto* ca = a->AddComponent<BoxCollider>();
    GameObject* b = world.scene->CreateGameObject("groundB");
    b->layer = kGroundLayer;
    auto* cb = b->AddComponent<BoxCollider>();
    GameObject* prop = world.scene->CreateGameObject("crate");
    auto* cp = prop->AddComponent<BoxCollider>();
    detector->OnTriggerEnter(cp);
    detector->Update();
    EXPECT_FALSE(car->isOnGround) << "a prop is not ground";
    detector->OnTriggerEnter(ca);
    // Entering twice must be recorded once, otherwise the single exit below would leave a stale
    // entry; hence the size of 2 with cb.
    detector->OnTriggerEnter(ca);
    detector->OnTriggerEnter(cb);
    detector->Update();
    EXPECT_EQ(detector->colliding.size(), 2u);
    detector->OnTriggerExit(ca);
    detector->Update();
    EXPECT_TRUE(car->isOnGround);
    // No exit call comes for this object, so Update itself has to discard the dead entry.
    DestroyImmediate(b);
    detector->Update();
    EXPECT_FALSE(car->isOnGround) << "a destroyed ground object no longer counts";
}

}  // namespace
}  // namespace td
