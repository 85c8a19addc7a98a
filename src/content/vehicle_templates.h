#pragma once
// The car template, the chain link template and one ball template per ball model, built from
// data/vehicles/{car,chain,balls}.json.
#include <string>
#include <vector>

#include "platform/physics.h"

namespace td {

struct VehicleTemplateNames {
    std::string car = "carTemplate";
    std::string link = "linkTemplate";
    std::vector<std::string> balls;  // "ball_spiked", ...
};

// Registers the templates; damaged or missing files give the built-in defaults with a log line.
VehicleTemplateNames RegisterVehicleTemplates(const std::string& dataDir, const PhysicsSettings& physics);

}  // namespace td
