// A car in a match of the test's own: no match code at all, only the cars' two questions to the
// outside (GameLink, CarArena) answered by a few fields. What the car does follows what that small
// match tells it.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/physics_settings.h"
#include "content/vehicle_templates.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "vehicles/car_base.h"
#include "vehicles/cars_manager.h"
#include "vehicles/game_link.h"

namespace td {
namespace {

std::string DataDir() {
    return (std::filesystem::path(__FILE__).parent_path() / "../../data").lexically_normal().string();
}

struct SmallMatch : GameLink {
    bool playing = false;
    float safeRadius = 3.f;
    int coins = 0;
    std::vector<ShopCarModel> cars;
    std::vector<ShopBowlerModel> balls;
    bool IsPlaying() const override { return playing; }
    int PlayerLevel() const override { return 10; }  // bots at full speed
    float TimeLeft() const override { return 60.f; }
    float GameTime() const override { return 60.f; }
    // Always holds a value, so a safe circle exists from the start, even while playing is false.
    std::optional<float> ZoneRadius() const override { return safeRadius; }
    float ZoneKillTime() const override { return 5.f; }
    void AddCoins(int amount) override { coins += amount; }
    const std::vector<ShopCarModel>& Cars() const override { return cars; }
    const std::vector<ShopBowlerModel>& Bowlers() const override { return balls; }
};

// Flat ground with one spawn point ten units south of the centre, facing north.
struct FlatArena : CarArena {
    // Stays null until the spawner exists, so it has to be set before the first car is spawned.
    Component* host = nullptr;
    int spawnsGiven = 0;
    bool IsPlaced() const override { return true; }
    // Ignores whether a player or a bot asks: both get the same place.
    bool SpawnPoint(bool, Vector3& position, Quaternion& rotation) override {
        ++spawnsGiven;
        position = Vector3(0.f, 0.f, -10.f);
        rotation = IdentityRotation();
        return true;
    }
    float GroundHeight() const override { return 0.f; }
    void TrackBall(Collider*, bool) override {}
    Component* RoutineHost() override { return host; }
};

TEST(CarInASmallMatch, DrivesOnlyWhileThePlayGoesOnAndCountsItsTimeOutsideTheSafeCircle) {
    // Clock, time scale, random seed and templates are global; setting them here keeps earlier
    // tests from changing the outcome.
    Time::Loop::Reset();
    Time::SetTimeScale(1.f);
    Random::InitState(7);
    Templates::Clear();
    SmallMatch match;
    FlatArena arena;
    GameLink::Bind(&match);
    CarArena::current = &arena;
    {
        // The inner block ends the lives of scene and engine while match and arena are still
        // bound, so cars being torn down can still reach them.
        Scene scene("SmallMatch");
        const PhysicsSettings physics = LoadPhysicsSettings(DataDir());
        scene.SetPhysics(CreatePhysicsWorld(physics));
        const VehicleTemplateNames templates = RegisterVehicleTemplates(DataDir(), physics);
        ShopCarModel car;
        car.carModel = car.carName = "buggy";
        match.cars.push_back(car);
        ShopBowlerModel ball;
        ball.bowlerModel = ball.bowlerName = templates.balls.at(0);
        match.balls.push_back(ball);
        GameObject* ground = scene.CreateGameObject("ground");
        ground->layer = LayerIn(physics, "Ground", kGroundLayer);
        auto* slab = ground->AddComponent<BoxCollider>();
        slab->SetSize(Vector3(80.f, 1.f, 80.f));
        // A slab one unit thick centred at -0.5 has its top at 0, the height GroundHeight reports.
        slab->SetCenter(Vector3(0.f, -0.5f, 0.f));
        auto* spawner = scene.CreateGameObject("cars")->AddComponent<CarsManager>();
        arena.host = spawner;
        Engine engine(scene);
        CarBase* bot = spawner->SpawnCar(false);
        ASSERT_NE(bot, nullptr);
        bot->RenderCar(0);
        EXPECT_EQ(arena.spawnsGiven, 1) << "the arena chose where the car starts";
        const Vector3 start = bot->transform()->position();
        EXPECT_NEAR(start.z, -10.f, 1e-3f);

        engine.RunVirtual(100, Time::kFixedDeltaTime);  // 2 s outside play
        EXPECT_LT(Distance(bot->transform()->position(), start), 0.15f) << "no thrust outside play";
        EXPECT_EQ(bot->timeOutsideZone, 0.f) << "the safe circle counts only in play";

        match.playing = true;
        engine.RunVirtual(100, Time::kFixedDeltaTime);  // 2 s of play
        const float length = bot->gameObject()->GetComponent<BoxCollider>()->size().z;
        EXPECT_GT(bot->transform()->position().z - start.z, length) << "it drove forward";
        EXPECT_TRUE(bot->isOnGround);
        // 100 frames of 0.02 s make 2 s, all counted: the car starts ten units out and is still
        // outside the radius of three when they end.
        EXPECT_NEAR(bot->timeOutsideZone, 2.f, 0.05f) << "ten units out of a circle of three";
        EXPECT_FALSE(bot->isDestroyed);

        match.safeRadius = 50.f;  // the circle now holds it
        // A reset, not a slow run down: five frames last 0.1 s, yet the clock goes from about 2 to
        // exactly 0.
        engine.RunVirtual(5, Time::kFixedDeltaTime);
        EXPECT_EQ(bot->timeOutsideZone, 0.f);
        EXPECT_EQ(match.coins, 0) << "driving alone earns nothing";
    }
    CarArena::current = nullptr;
    GameLink::Unbind(&match);
    Templates::Clear();
}

}  // namespace
}  // namespace td
