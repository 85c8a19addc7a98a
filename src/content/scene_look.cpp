/*
 * Turns scene_look.json into the drawing side of a scene: a hook that puts models on objects, two
 * lights, and one object that carries the quality settings and the shadow manager. The alias table
 * is shared by the setup, which refills it, and the hook, which looks names up each time it runs.
 * A file that cannot be read becomes an empty document, so the defaults written in the code apply.
 * The fill light has to be made before the shadow manager, which is given a pointer to it.
 */
#include "content/scene_look.h"

#include <map>

#include "content/models/model_library.h"
#include "platform/json_reader.h"
#include "platform/render.h"
#include "presentation/game_quality_settings.h"
#include "presentation/shadows_manager.h"
#include "vehicles/car_appearance.h"

namespace td {

TD_JSON_FIELDS(GameQualitySettings::LevelLook, outlines, outlineMinPixels, blendedWater, maxParticles,
               renderScale, smoothStretch, lowDetailPixels, maxLabels, crowdMovers, crowdOutlinePixels,
               crowdShrink, crowdBareTrim, veiledRenderScale, veilOpacity, veiledSmoothStretch)

namespace {
// A static inside a function, so the table is built on first use and is still there when the hook
// runs after the setup has returned.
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
    // Aliases are followed one step: with a mapped to b and b to c, the name a attaches model b.
    // Entries whose value is not a string are passed over.
    if (auto it = doc.find("modelAliases"); it != doc.end() && it->is_object())
        for (const auto& [from, to] : it->items())
            if (to.is_string()) Aliases()[from] = to.get<std::string>();
    // Captures nothing and reads the table at call time, so a later setup changes the names for
    // this hook too.
    applyModelHook = [](GameObject& target, const std::string& model, Color color) {
        auto alias = Aliases().find(model);
        AttachModel(target, alias != Aliases().end() ? alias->second : model, color);
    };
    // A light from the object's rotation, colour and intensity in `j`, with defaults for what it lacks.
    auto makeLight = [&scene](const char* name, const nlohmann::json& j, Vector3 euler, Color color,
                              float intensity) {
        GameObject* o = scene.CreateGameObject(name);
        auto* light = o->AddComponent<Light>();
        o->transform()->SetRotation(Euler(json_reader::Get<Vector3>(j, "euler", euler)));
        light->color = json_reader::Get<Color>(j, "color", color);
        light->intensity = json_reader::Get<float>(j, "intensity", intensity);
        return light;
    };
    // The sun's keys stand at the top level of the document, while the fill light has a section of
    // its own.
    Light* light = makeLight("Sun", doc, Vector3(50.f, -30.f, 0.f), Color::FromHex(0xfff4e0), 1.f);
    light->ambient = json_reader::Get<Color>(doc, "ambient", Color::FromHex(0x7a8296));
    // Without the key the light keeps the ground colour it was constructed with, not an empty one.
    if (doc.contains("groundAmbient"))
        light->groundAmbient = json_reader::Get<Color>(doc, "groundAmbient", {});
    // A soft fill light from the other side: the first thing a slow machine gives up.
    nlohmann::json fillDoc = doc.value("fillLight", nlohmann::json::object());
    // value() returns whatever the key holds, even a number or a list, so the type is checked
    // before fields are read.
    if (!fillDoc.is_object()) fillDoc = nlohmann::json::object();
    Light* fill = makeLight("FillLight", fillDoc, Vector3(35.f, 150.f, 0.f), Color::FromHex(0xb8c8ff), 0.2f);
    fill->shadows = false;

    nlohmann::json q = doc.value("quality", nlohmann::json::object());
    if (!q.is_object()) q = nlohmann::json::object();
    GameObject* qualityObject = scene.CreateGameObject("Quality");
    auto* settings = qualityObject->AddComponent<GameQualitySettings>();
    // The field's present value is passed as the default, so a key left out of the file changes
    // nothing.
    settings->highShadowMapSize = json_reader::Get<int>(q, "highShadowMapSize", settings->highShadowMapSize);
    settings->lowShadowMapSize = json_reader::Get<int>(q, "lowShadowMapSize", settings->lowShadowMapSize);
    TdJsonReadFields(json_reader::Child(q, "high"), settings->highLook);
    TdJsonReadFields(json_reader::Child(q, "low"), settings->lowLook);
    // A reference to the shared current quality, so the particle size is changed in place and not
    // on the new object.
    RenderQuality& render = RenderQuality::Current();
    render.maxParticleSize = json_reader::Get<float>(q, "maxParticleSize", render.maxParticleSize);
    auto* shadows = qualityObject->AddComponent<ShadowsManager>();
    shadows->secondLight = fill;
    shadows->waitBeforeBenchmark =
        json_reader::Get<float>(q, "waitBeforeBenchmark", shadows->waitBeforeBenchmark);
}

}  // namespace td
