#include "content/scene_look.h"

#include <map>

#include "content/json_values.h"
#include "content/models/model_library.h"
#include "economy/catalogue_json.h"
#include "platform/render.h"
#include "vehicles/car_appearance.h"

namespace td {

namespace {
std::map<std::string, std::string>& Aliases() {
    static std::map<std::string, std::string> aliases;
    return aliases;
}
}  // namespace

void SetUpSceneLook(Scene& scene, const std::string& dataDir) {
    nlohmann::json doc = nlohmann::json::object();
    if (auto read = catalogue::ReadJsonFile(dataDir + "/scene_look.json"); read && read->is_object())
        doc = *read;
    // Catalogues may name a model by another name (a chain "link"); the aliases map those names.
    Aliases().clear();
    if (auto it = doc.find("modelAliases"); it != doc.end() && it->is_object())
        for (const auto& [from, to] : it->items())
            if (to.is_string()) Aliases()[from] = to.get<std::string>();
    applyModelHook = [](GameObject& target, const std::string& model, Color color) {
        auto alias = Aliases().find(model);
        AttachModel(target, alias != Aliases().end() ? alias->second : model, color);
    };
    GameObject* sun = scene.CreateGameObject("Sun");
    auto* light = sun->AddComponent<Light>();
    sun->transform()->SetRotation(Euler(json_values::Vec3(doc, "euler", Vector3(50.f, -30.f, 0.f))));
    light->color = catalogue::ParseColor(doc.value("color", nlohmann::json("#fff4e0")), light->color);
    light->ambient = catalogue::ParseColor(doc.value("ambient", nlohmann::json("#7a8296")), light->ambient);
    light->intensity = json_values::Float(doc, "intensity", 1.f);
}

}  // namespace td
