// The car built from data/vehicles: the file's values reach the parts of the car they tune, and a bad
// value keeps its default with a log line naming the file and the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/physics_settings.h"
#include "content/vehicle_templates.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "vehicles/angle_limiter.h"
#include "vehicles/car_base.h"
#include "vehicles/car_info.h"
#include "vehicles/car_scaler.h"
#include "vehicles/chain_builder.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Builds a car from a temporary data directory and checks that edited JSON values reach its
// components. Shipped files are copied or edited into that directory, the physics settings are
// loaded and a world created, then RegisterVehicleTemplates reads the files and
// Templates::Instantiate makes the car. The template registry is shared between tests, so it is
// cleared before and after. One value is deliberately of the wrong kind, to show that it falls
// back and is logged.
TEST(VehicleTemplates, TheFilesValuesTuneTheCarsParts) {
    const fs::path dir = fs::temp_directory_path() / ("td_vehicles_" + std::to_string(::getpid()));
    fs::create_directories(dir / "vehicles");
    const fs::path shipped = fs::path(TD_DATA_DIR_DEFAULT);
    // Physics settings and balls go in unchanged, so the only differences from the shipped data
    // are the edits to the car and the chain.
    fs::copy_file(shipped / "physics.json", dir / "physics.json");
    fs::copy_file(shipped / "vehicles" / "balls.json", dir / "vehicles" / "balls.json");
    nlohmann::json car = nlohmann::json::parse(std::ifstream(shipped / "vehicles" / "car.json"));
    car["drive"]["carPower"] = 33;
    // Text where a number belongs; the other edits in this file must still take effect.
    car["drive"]["carMaxSpeed"] = "fast";
    car["scaler"]["maxCarScale"] = 3;
    car["angleLimiter"]["limitX"] = 30;
    car["nameTagLabel"]["maxPixels"] = 50;
    std::ofstream(dir / "vehicles" / "car.json") << car.dump();
    nlohmann::json chain = nlohmann::json::parse(std::ifstream(shipped / "vehicles" / "chain.json"));
    chain["links"] = 5;
    chain["rotateOdds"] = false;
    std::ofstream(dir / "vehicles" / "chain.json") << chain.dump();

    std::vector<std::string> lines;
    // The sink covers both registration and instantiation, so a complaint made at either step is
    // caught.
    const int sink = Log::AddSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    Templates::Clear();
    Scene scene("Vehicles");
    const PhysicsSettings physics = LoadPhysicsSettings(dir.string());
    // The scene gets its physics world before the car is instantiated in it, from the same
    // settings that are passed to the registration.
    scene.SetPhysics(CreatePhysicsWorld(physics));
    const VehicleTemplateNames names = RegisterVehicleTemplates(dir.string(), physics);
    GameObject* root = Templates::Instantiate(names.car, vec3::zero, IdentityRotation(), nullptr, &scene);
    Log::RemoveSink(sink);
    fs::remove_all(dir);
    ASSERT_NE(root, nullptr);

    auto* base = root->GetComponent<CarBase>();
    EXPECT_FLOAT_EQ(base->carPower, 33.f);
    EXPECT_FLOAT_EQ(base->carMaxSpeed, 1.5f) << "a bad value keeps the built-in default";
    EXPECT_EQ(root->GetComponent<ChainBuilder>()->links, 5);
    EXPECT_FALSE(root->GetComponent<ChainBuilder>()->rotateOdds);
    EXPECT_FLOAT_EQ(root->GetComponent<CarScaler>()->maxCarScale, 3.f);
    EXPECT_FLOAT_EQ(root->GetComponent<AngleLimiter>()->limitX, 30.f);
    GameObject* tag = nullptr;
    // The name tag is a direct child of the car, and its label is tuned by nameTagLabel in the car
    // file.
    for (int i = 0; i < root->transform()->childCount(); ++i)
        if (root->transform()->GetChild(i)->gameObject()->name == "nameTag")
            tag = root->transform()->GetChild(i)->gameObject();
    ASSERT_NE(tag, nullptr);
    EXPECT_FLOAT_EQ(tag->GetComponent<WorldLabel>()->maxPixels, 50.f);
    // Exactly one line may name both the file and the dotted key, so a value reported twice fails
    // as well.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("car.json") != std::string::npos &&
                                       l.find("\"drive.carMaxSpeed\"") != std::string::npos;
                            }),
              1);
    Templates::Clear();
}

}  // namespace
}  // namespace td
