#include "content/scene_look.h"

#include <map>

#include "content/models/model_library.h"
#include "platform/json_reader.h"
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
    if (auto read = json_reader::ReadObjectFile(dataDir + "/scene_look.json"); read && read->is_object())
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
    sun->transform()->SetRotation(Euler(json_reader::Get<Vector3>(doc, "euler", Vector3(50.f, -30.f, 0.f))));
    light->color = json_reader::Get<Color>(doc, "color", Color::FromHex(0xfff4e0));
    light->ambient = json_reader::Get<Color>(doc, "ambient", Color::FromHex(0x7a8296));
    light->intensity = json_reader::Get<float>(doc, "intensity", 1.f);
}

}  // namespace td
