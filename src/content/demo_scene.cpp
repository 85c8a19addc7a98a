/*
 * Fills a scene with a static showcase read from demo_scene.json: camera, light, ground, kill zone
 * ring, props, cars with chained balls, effects, guide lines and edge markers. BuildDemoScene
 * loads the layout, or a built-in one, and walks it section by section, handing each car to
 * PlaceCar. Values pass through small readers that take a fallback, so a layout need only name
 * what differs from the defaults. The one behaviour defined here is a component that submits the
 * markers again in each late update.
 */
#include "content/demo_scene.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "content/models/model_library.h"
#include "foundation/utils.h"
#include "platform/json_reader.h"
#include "platform/render.h"
#include "presentation/effect_catalogue.h"
#include "vehicles/car_flag.h"

namespace td {

namespace {

using nlohmann::json;

// Accepts only "#rrggbb": "#e53935" becomes 0xe53935. An absent key arrives here as a null json
// and so takes the fallback.
Color ColorOf(const json& j, Color fallback) {
    if (!j.is_string()) return fallback;
    std::string s = j.get<std::string>();
    if (s.size() != 7 || s[0] != '#') return fallback;
    // stoul throws when the text does not start with a hex number, for example "#zzzzzz"; a bad
    // colour must not stop the scene from being built.
    try {
        return Color::FromHex(static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16)));
    } catch (const std::exception&) {
        return fallback;
    }
}

// All or nothing: [1, 2] or [1, "a", 3] gives the whole fallback, never a mix of read and default
// components.
Vector3 Vec(const json& j, Vector3 fallback) {
    if (!j.is_array() || j.size() != 3) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

float Num(const json& j, const char* key, float fallback) {
    // The checks must run in this order: operator[] on a const json requires the key to exist, and
    // contains comes before it for that reason.
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

// Only cars are listed, as every other section falls back to its own defaults. It is parsed
// without a catch, so it must stay valid JSON.
const char* kFallbackLayout = R"({
  "cars": [{"name": "You", "model": "sports", "ball": "spiked", "color": "#e53935", "position": [0, 0, 0], "heading": 0}]
})";

// A car with its model, flag, name tag, and a chain of links ending in the ball behind it.
void PlaceCar(Scene& scene, const json& c) {
    std::string name = c.value("name", std::string("Car"));
    Color color = ColorOf(c.value("color", json()), Color::FromHex(0xe53935));
    GameObject* car = scene.CreateGameObject(name);
    // Position and heading are set before the chain is laid, because the hitch and the backward
    // direction are taken from this transform.
    car->transform()->SetPosition(Vec(c.value("position", json()), Vector3(0.f)));
    car->transform()->SetRotation(Euler(0.f, Num(c, "heading", 0.f), 0.f));
    AttachModel(*car, c.value("model", std::string("buggy")), color);

    GameObject* flag = scene.CreateGameObject("Flag", car->transform());
    flag->transform()->SetLocalPosition({-0.2f, 0.4f, -0.38f});
    AttachModel(*flag, "flag", color);
    flag->AddComponent<CarFlag>();

    GameObject* tag = scene.CreateGameObject("CarInfo", car->transform());
    tag->transform()->SetLocalPosition({0.f, 1.2f, 0.f});
    auto* label = tag->AddComponent<WorldLabel>();
    label->text = name;
    label->worldHeight = 0.55f;
    label->minPixels = 14.f;
    label->maxPixels = 30.f;

    // The chain trails straight back from the hitch to the ball.
    const int links = 8;
    const float linkLength = 0.36f;
    Vector3 hitch = car->transform()->TransformPoint({0.f, 0.2f, -0.55f});
    Vector3 back = -car->transform()->forward();
    for (int i = 0; i < links; ++i) {
        // Links and ball get no parent, unlike the flag and the tag: they are placed in world
        // space and would stay behind if the car were moved.
        GameObject* link = scene.CreateGameObject(Str("Link", i));
        // The half step centres each link in its own stretch: the first lies 0.18 behind the
        // hitch, the eighth 2.7.
        Vector3 p = hitch + back * (linkLength * (static_cast<float>(i) + 0.5f));
        // Replaces the hitch's height, so the chain lies near world height 0.2 whatever the car's
        // y; odd links sit 0.02 higher.
        p.y = 0.2f + 0.02f * static_cast<float>(i % 2);
        link->transform()->SetPosition(p);
        // The roll is applied in the link's own frame, about the chain's direction, so that
        // neighbouring links stand at right angles.
        link->transform()->SetRotation(LookRotation(back) * Euler(0.f, 0.f, i % 2 ? 90.f : 0.f));
        AttachModel(*link, "chainLink", Color::FromHex(0x9aa0a8));
    }
    GameObject* ball = scene.CreateGameObject("Ball");
    // The chain covers 8 * 0.36 = 2.88, and 0.45 more reaches the ball's centre, 3.33 behind the
    // hitch. For a car at the origin with heading 0 that is z = -0.55 - 3.33 = -3.88.
    Vector3 bp = hitch + back * (linkLength * links + 0.45f);
    bp.y = 0.45f;
    ball->transform()->SetPosition(bp);
    ball->transform()->SetLocalScale(Vector3(0.9f));
    AttachModel(*ball, c.value("ball", std::string("smooth")), Color::FromHex(0x55595f));
}

// Arrows at the screen edge for points of interest out of view.
class DemoMarkers : public Component {
  public:
    std::vector<Vector3> points;
    void LateUpdate() override {
        for (const Vector3& p : points)
            ScreenMarker::Draw(p, Color::FromHex(0xffd54f));
    }
};

}  // namespace

void BuildDemoScene(Scene& scene, const std::string& dataDir) {
    json layout;
    std::string path = dataDir + "/demo_scene.json";
    if (json_reader::FileRead read = json_reader::ReadFile(path);
        read.status == json_reader::ReadStatus::Read)
        layout = std::move(read.value);
    // One test covers a missing file, a damaged one and valid JSON whose top level is not an
    // object: a failed read leaves layout null. The calls to value() below throw on anything but
    // an object.
    if (!layout.is_object()) {
        Log::Warning(Str("The demo layout '", path, "' is missing or damaged; showing one car"));
        layout = json::parse(kFallbackLayout);
    }

    const json cam = layout.value("camera", json::object());
    GameObject* camObj = scene.CreateGameObject("Main Camera");
    auto* camera = camObj->AddComponent<Camera>();
    camera->fieldOfView = Num(cam, "fieldOfView", 55.f);
    camera->backgroundColor = ColorOf(cam.value("background", json()), Color::FromHex(0x7fb6e0));
    // The position comes first, since LookAt turns the camera from where it stands.
    camObj->transform()->SetPosition(Vec(cam.value("position", json()), {0.f, 9.5f, -11.5f}));
    camObj->transform()->LookAt(Vec(cam.value("lookAt", json()), Vector3(0.f)));

    const json light = layout.value("light", json::object());
    GameObject* sun = scene.CreateGameObject("Sun");
    auto* l = sun->AddComponent<Light>();
    sun->transform()->SetRotation(Euler(Vec(light.value("euler", json()), {50.f, -30.f, 0.f})));
    // The light's own colour is the fallback, so leaving the key out keeps the component's
    // default; ambient works the same way.
    l->color = ColorOf(light.value("color", json()), l->color);
    l->intensity = Num(light, "intensity", 1.f);
    l->ambient = ColorOf(light.value("ambient", json()), l->ambient);

    GameObject* arena = scene.CreateGameObject("Arena");
    AttachModel(*arena, "water", ColorOf(layout.value("water", json()), Color::FromHex(0x3d8fd6)));
    AttachModel(*arena, "ground", ColorOf(layout.value("ground", json()), Color::FromHex(0x79b84d)));
    MarkStatic(*arena);

    const json zone = layout.value("killZone", json::object());
    GameObject* ring = scene.CreateGameObject("KillZone");
    float diameter = Num(zone, "diameter", 17.f);
    // The diameter scales both x and z to keep the ring round; the defaults give a scale of (17,
    // 7, 17).
    ring->transform()->SetLocalScale({diameter, Num(zone, "height", 7.f), diameter});
    AttachModel(*ring, "killZoneRing", ColorOf(zone.value("color", json()), Color::FromHex(0xff5fa2)));

    for (const json& p : layout.value("props", json::array())) {
        if (!p.is_object()) continue;
        GameObject* prop = scene.CreateGameObject(p.value("model", std::string("prop")));
        prop->transform()->SetPosition(Vec(p.value("position", json()), Vector3(0.f)));
        prop->transform()->SetRotation(Euler(0.f, Num(p, "yaw", 0.f), 0.f));
        AttachModel(*prop, p.value("model", std::string("crate")),
                    ColorOf(p.value("color", json()), Color{}));
        // Marked only once placed and given its model; cars, chains and balls are left unmarked.
        MarkStatic(*prop);
    }
    for (const json& c : layout.value("cars", json::array()))
        if (c.is_object()) PlaceCar(scene, c);

    // Effects: the scheduler, the particle manager with the catalogue, and a few effects playing.
    GameObject* services = scene.CreateGameObject("Services");
    services->AddComponent<Utils>();
    auto* particles = services->AddComponent<ParticleManager>();
    // The catalogue is in place before the first SpawnEffect, a static call that is handed neither
    // the scene nor the effect list.
    particles->particles = LoadEffectCatalogue(dataDir + "/effects.json");
    RegisterTextFloatTemplate();
    for (const json& e : layout.value("effects", json::array()))
        if (e.is_object() && e.contains("name") && e["name"].is_string())
            ParticleManager::SpawnEffect(e["name"].get<std::string>(),
                                         Vec(e.value("position", json()), Vector3(0.f)));

    // A guide line on the ground, as the zone director draws for a car outside the circle.
    for (const json& g : layout.value("guides", json::array())) {
        GameObject* line = scene.CreateGameObject("Guide");
        auto* lr = line->AddComponent<LineRenderer>();
        lr->positions = {Vec(g.value("from", json()), Vector3(0.f)),
                         Vec(g.value("to", json()), Vector3(1.f))};
        lr->width = Num(g, "width", 0.25f);
        lr->color = ColorOf(g.value("color", json()), Color::FromHex(0xffffff));
        lr->material = Material::Make(Color{}, "Unlit");
        lr->material->mainTexture = GuideLineTexture();
        lr->textureLength = 0.5f;
    }
    auto* markers = services->AddComponent<DemoMarkers>();
    for (const json& m : layout.value("markers", json::array()))
        markers->points.push_back(Vec(m, Vector3(0.f)));
}

}  // namespace td
