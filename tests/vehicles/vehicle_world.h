#pragma once
// A small world for vehicle tests: a scene with the game's physics settings, the vehicle and arena
// templates from data/, an arena placed by MapsManager, and a CarsManager. The game state, the match
// records and the catalogues live in TestMatch (the cars' match), which each world binds and resets.
#include <filesystem>
#include <memory>
#include <string>

#include "content/arena_builder.h"
#include "content/physics_settings.h"
#include "content/vehicle_templates.h"
#include "match/maps_manager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "vehicles/bowler.h"
#include "vehicles/car_base.h"
#include "vehicles/cars_manager.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/game_link.h"
#include "vehicles/test_match.h"

namespace td::testing_support {

// data/ of the source tree. __FILE__ may be relative to the build folder (ccache with a base folder makes
// it so), which holds only when the test runs from there; the test binary lies one folder below the build
// folder, so from anywhere else the path is taken from the binary's place.
inline std::string DataDir() {
    namespace fs = std::filesystem;
    const fs::path here = fs::path(__FILE__).parent_path() / "../../data";
    std::error_code ec;
    if (here.is_relative() && !fs::exists(here / "physics.json", ec)) {
        const fs::path binary = fs::read_symlink("/proc/self/exe", ec);
        const fs::path fromBuild = binary.parent_path().parent_path() / here;
        if (!ec && fs::exists(fromBuild / "physics.json", ec)) return fromBuild.lexically_normal().string();
    }
    return here.lexically_normal().string();
}

struct VehicleWorld {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
    PhysicsSettings physics;
    VehicleTemplateNames templates;
    MapsManager* maps = nullptr;
    CarsManager* cars = nullptr;

    explicit VehicleWorld(const std::string& arena = "map01", uint32_t seed = 7) {
        Time::Loop::Reset();
        Time::SetTimeScale(1.f);
        Input::Reset();
        Random::InitState(seed);
        TestMatch::Reset();
        GameLink::Bind(&TestMatch::Instance());
        CombatFeedback::Reset();
        Templates::Clear();
        scene = std::make_unique<Scene>("VehicleTest");
        physics = LoadPhysicsSettings(DataDir());
        scene->SetPhysics(CreatePhysicsWorld(physics));
        templates = RegisterVehicleTemplates(DataDir(), physics);
        for (const std::string& name : templates.balls) {
            ShopBowlerModel b;
            b.bowlerModel = name;
            b.bowlerName = name;
            TestMatch::bowlers.push_back(b);
        }
        for (const char* model : {"buggy", "pickup", "sports"}) {
            ShopCarModel c;
            c.carModel = model;
            c.carName = model;
            TestMatch::cars.push_back(c);
        }
        for (const char* flag : {"flag_red", "flag_blue"}) {
            ShopFlagModel f;
            f.flagModel = flag;
            f.flagName = flag;
            TestMatch::flags.push_back(f);
        }
        GameObject* managers = scene->CreateGameObject("managers");
        maps = managers->AddComponent<MapsManager>();
        maps->maps = RegisterArenas(DataDir(), physics);
        maps->IndexMaps();
        cars = managers->AddComponent<CarsManager>();
        if (!arena.empty()) maps->LoadMap(arena);
        engine = std::make_unique<Engine>(*scene);
    }
    ~VehicleWorld() {
        engine.reset();
        scene.reset();
        GameLink::Unbind(&TestMatch::Instance());
        TestMatch::Reset();
        CombatFeedback::Reset();
        Templates::Clear();
    }

    LoadedMapObject* arena() const { return maps->loadedMap.get(); }

    // A car at the next spawn point (or the player's), rendered with model 0 and a ball.
    CarBase* Spawn(bool isPlayer) {
        CarBase* car = cars->SpawnCar(isPlayer);
        if (car) {
            if (isPlayer) TestMatch::playerCar = car;
            car->RenderCar(0);
        }
        return car;
    }
    // Moves a car with its chain and ball (rebuilt at the new place) and stops it.
    void Place(CarBase* car, const Vector3& position, const Quaternion& rotation) {
        const float ground = arena() ? arena()->groundHeight : 0.f;
        car->_rigidBody->Teleport(Vector3(position.x, ground, position.z), rotation);
        car->RenderCar(car->carShopModelIndex < 0 ? 0 : car->carShopModelIndex);
        car->RemoveAllVelocities();
    }
    // Runs frames of one fixed step each.
    void Run(int frames) { engine->RunVirtual(frames, Time::kFixedDeltaTime); }
};

}  // namespace td::testing_support
