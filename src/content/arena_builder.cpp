#include "content/arena_builder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "content/models/model_library.h"
#include "content/physics_settings.h"
#include "match/area_objects_spawner.h"
#include "match/line_objects_spawner.h"
#include "match/loaded_map_object.h"
#include "match/played_map_object.h"
#include "match/waves.h"
#include "platform/json_reader.h"
#include "vehicles/car_appearance.h"

namespace td {

using namespace json_reader;

namespace {

struct Placed {
    Vector3 position{0.f};
    float yaw = 0.f;
};

Placed ReadPlaced(const Json& j) {
    return {Get<Vector3>(j, "position", vec3::zero), Get<float>(j, "yaw", 0.f)};
}

GameObject* Child(GameObject& parent, const std::string& name, const Vector3& localPosition = vec3::zero) {
    GameObject* g = parent.scene()->CreateGameObject(name, parent.transform());
    g->transform()->SetLocalPosition(localPosition);
    return g;
}

void Model(GameObject& on, const std::string& model, Color color, const Vector3& scale) {
    GameObject* m = Child(on, "model");
    m->transform()->SetLocalScale(scale);
    ApplyModel(*m, model, color);
}

// The model drawn to fill a collider box of `size` standing on the object's origin, so that what
// blocks is what is drawn. Without models (headless runs) there is nothing to fit.
void FittedModel(GameObject& on, const std::string& model, Color color, const Vector3& size) {
    GameObject* m = Child(on, "model");
    ApplyModel(*m, model, color);
    Bounds drawn;
    bool any = false;
    for (MeshRenderer* r : m->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!r->mesh) continue;
        if (!any)
            drawn = r->mesh->bounds;
        else
            drawn.Encapsulate(r->mesh->bounds);
        any = true;
    }
    if (!any) return;
    const Vector3 extent = drawn.extents * 2.f;
    const Vector3 scale(extent.x > 1e-4f ? size.x / extent.x : 1.f,
                        extent.y > 1e-4f ? size.y / extent.y : 1.f,
                        extent.z > 1e-4f ? size.z / extent.z : 1.f);
    m->transform()->SetLocalScale(scale);
    m->transform()->SetLocalPosition(
        Vector3(-drawn.center.x * scale.x, -drawn.min().y * scale.y, -drawn.center.z * scale.z));
}

std::vector<std::string> Strings(const Json& j, const char* key) {
    std::vector<std::string> out;
    if (auto it = j.find(key); it != j.end() && it->is_array())
        for (const Json& s : *it)
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}

// A number in [0, 1) fixed by the arena, the ring and the place in the ring, so a ring's jitter is the
// same at every load (and in the selector's picture).
// The spawners listed under `key`, each on the ground below its position, with the templates of the
// list that exist and its count; `read` fills in the fields of its kind.
template <typename Spawner, typename Read>
void AddSpawners(const Json& doc, const char* key, const char* name, GameObject& root, float groundHeight,
                 Read read) {
    if (auto it = doc.find(key); it != doc.end() && it->is_array())
        for (const Json& entry : *it) {
            const Vector3 at = Get<Vector3>(entry, "position", vec3::zero);
            auto* sp = Child(root, name, Vector3(at.x, groundHeight, at.z))->AddComponent<Spawner>();
            sp->templates = Strings(entry, "templates");
            std::erase_if(sp->templates, [](const std::string& t) { return !Templates::Has(t); });
            sp->toSpawn = Get<int>(entry, "toSpawn", 0);
            read(*sp, entry);
        }
}

float Jitter(const std::string& code, size_t ring, size_t index, uint32_t salt) {
    uint32_t h = 2166136261u;
    for (char c : code)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    for (uint32_t v : {static_cast<uint32_t>(ring), static_cast<uint32_t>(index), salt}) {
        h = (h ^ v) * 16777619u;
        h ^= h >> 15;
    }
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// The entries of `listKey` followed by those that the rings of `ringsKey` lay out: `count` copies of
// a ring's `entry` around the centre at `radius`, facing the centre (or with `yaw` added), with the
// ring's jitter of radius, angle, scale and turn.
std::vector<Json> EntriesWithRings(const Json& doc, const std::string& code, const char* listKey,
                                   const char* ringsKey) {
    std::vector<Json> out;
    if (auto it = doc.find(listKey); it != doc.end() && it->is_array())
        for (const Json& e : *it)
            if (e.is_object()) out.push_back(e);
    auto rings = doc.find(ringsKey);
    if (rings == doc.end() || !rings->is_array()) return out;
    for (size_t r = 0; r < rings->size(); ++r) {
        const Json& ring = (*rings)[r];
        if (!ring.is_object()) continue;
        const Json& entry = json_reader::Child(ring, "entry");
        const int count = std::clamp(Get<int>(ring, "count", 0), 0, 256);
        const float radius = Get<float>(ring, "radius", 10.f);
        const float start = Get<float>(ring, "startAngle", 0.f);
        const float arc = Get<float>(ring, "arc", 360.f);
        const float radiusJitter = Get<float>(ring, "radiusJitter", 0.f);
        const float angleJitter = Get<float>(ring, "angleJitter", 0.f);
        const float scaleJitter = Get<float>(ring, "scaleJitter", 0.f);
        const float yawJitter = Get<float>(ring, "yawJitter", 0.f);
        const float y = Get<float>(ring, "y", 0.f);
        const float step =
            count > 0 ? arc / static_cast<float>(arc >= 360.f ? count : std::max(1, count - 1)) : 0.f;
        for (int i = 0; i < count; ++i) {
            const size_t n = static_cast<size_t>(i);
            const float a =
                start + step * static_cast<float>(i) + angleJitter * (Jitter(code, r, n, 1) * 2.f - 1.f);
            const float d = radius + radiusJitter * (Jitter(code, r, n, 2) * 2.f - 1.f);
            const Vector3 at(std::sin(a * Deg2Rad) * d, y, std::cos(a * Deg2Rad) * d);
            const float f = 1.f + scaleJitter * (Jitter(code, r, n, 3) * 2.f - 1.f);
            Json e = entry.is_object() ? entry : Json::object();
            e["position"] = {at.x, at.y, at.z};
            // Turned so that its +Z faces the centre.
            e["yaw"] =
                a + 180.f + Get<float>(entry, "yaw", 0.f) + yawJitter * (Jitter(code, r, n, 4) * 2.f - 1.f);
            for (const char* key : {"size", "modelScale", "scale"})
                if (e.contains(key)) {
                    const Vector3 v = Get<Vector3>(e, key, Vector3(1.f)) * f;
                    e[key] = {v.x, v.y, v.z};
                }
            out.push_back(std::move(e));
        }
    }
    return out;
}

// The ground model of an arena: its painted disc when the document gives colour bands, else the kit's
// plain disc in the ground colour.
std::string GroundModel(const Json& ground, const std::string& code, float radius, Color& color) {
    color = Get<Color>(ground, "color", Color::FromHex(0x6a9a4a));
    auto bands = ground.find("bands");
    if (bands == ground.end() || !bands->is_array() || bands->empty())
        return Get<std::string>(ground, "model", "ground");
    GroundLook look;
    look.radius = radius;
    for (const Json& b : *bands)
        look.bands.push_back({Get<float>(b, "to", radius), Get<Color>(b, "color", color)});
    look.rim = Get<Color>(ground, "rim", color);
    look.rimDepth = Get<float>(ground, "rimDepth", look.rimDepth);
    look.variation = Get<float>(ground, "variation", look.variation);
    look.segments = Get<int>(ground, "segments", look.segments);
    look.ringSpacing = Get<float>(ground, "ringSpacing", look.ringSpacing);
    const std::string name = "ground@" + code;
    RegisterGroundModel(name, look);
    color = Color{1.f, 1.f, 1.f, 1.f};
    return name;
}

// Builds one arena below `root` from its document. A picture-only build (the selector's preview) has
// what is drawn and nothing of the match: no colliders, spawn points, spawners or match components.
void BuildArena(GameObject& root, const Json& doc, int groundLayer, int obstacleLayer, bool pictureOnly) {
    const float groundHeight = Get<float>(doc, "groundHeight", 1.f);
    LoadedMapObject* loaded = nullptr;
    if (!pictureOnly) {
        loaded = root.AddComponent<LoadedMapObject>();
        loaded->groundHeight = groundHeight;
        loaded->startZoneSize = Get<float>(doc, "startZoneSize", 17.f);
        loaded->endZoneSize = Get<float>(doc, "endZoneSize", 3.f);
        root.AddComponent<PlayedMapObject>();
    }
    const std::string code = Get<std::string>(doc, "code", root.name);

    // The ground: a round island whose top is at groundHeight, on the ground layer and named after the
    // arena. Strips side by side, each as wide as the disc allows along its length, fill the disc
    // without reaching past it; a body rests on one strip (two at a seam), which keeps contacts cheap.
    const Json& ground = json_reader::Child(doc, "ground");
    const float radius = Get<float>(ground, "radius", 20.f);
    const float thickness = Get<float>(ground, "thickness", 1.f);
    const int strips = std::clamp(Get<int>(ground, "strips", 12), 1, 64);
    GameObject* slab = Child(root, code + "_ground", Vector3(0.f, groundHeight, 0.f));
    slab->layer = groundLayer;
    const float depth = 2.f * radius / static_cast<float>(strips);
    for (int i = 0; i < strips && !pictureOnly; ++i) {
        const float z0 = -radius + depth * static_cast<float>(i), z1 = z0 + depth;
        const float outer = std::max(std::fabs(z0), std::fabs(z1));
        const float halfWidth = std::sqrt(std::max(0.f, radius * radius - outer * outer));
        if (halfWidth <= 0.f) continue;
        GameObject* part = Child(*slab, Str(code, "_ground", i), Vector3(0.f, 0.f, (z0 + z1) / 2.f));
        part->layer = groundLayer;
        auto* box = part->AddComponent<BoxCollider>();
        box->SetSize(Vector3(2.f * halfWidth, thickness, depth));
        box->SetCenter(Vector3(0.f, -thickness / 2.f, 0.f));
        box->SetMaterial({Get<float>(ground, "friction", 0.05f), 0.f});
    }
    Color groundColor;
    const std::string groundModel = GroundModel(ground, code, radius, groundColor);
    // The kit's plain disc has a radius of 20; a painted one is built at the arena's size.
    const float groundScale = groundModel == "ground" ? radius / 20.f : 1.f;
    Model(*slab, groundModel, groundColor, Vector3(groundScale, 1.f, groundScale));

    const Json& water = json_reader::Child(doc, "water");
    if (!water.empty()) {
        const float height = Get<float>(water, "height", groundHeight - 0.4f);
        GameObject* w = Child(root, "water", Vector3(0.f, height, 0.f));
        const float scale = std::max(0.01f, Get<float>(water, "scale", 1.f));
        Model(*w, "water", Get<Color>(water, "color", Color::FromHex(0x3a7ab8)), Vector3(scale));
        // No water under the island: while it lies below the ground's top, the ground hides it from
        // every camera above. Water over the island (a flooded arena) keeps all of it.
        if (height < groundHeight)
            for (Waves* waves : w->GetComponentsInChildren<Waves>(true))
                waves->holeRadius = radius / scale;
    }

    // Slippery obstacles let a car pushing into one slide along it instead of sticking to it.
    const float obstacleFriction = Get<float>(doc, "obstacleFriction", PhysicMaterial{}.friction);
    GameObject* avoidance = Child(root, "avoidance");
    if (loaded) loaded->avoidance = avoidance;
    for (const Json& o : EntriesWithRings(doc, code, "obstacles", "obstacleRings")) {
        const Placed p = ReadPlaced(o);
        const Vector3 size = Get<Vector3>(o, "size", Vector3(1.f));
        GameObject* ob = Child(*avoidance, Get<std::string>(o, "name", "obstacle"),
                               Vector3(p.position.x, groundHeight, p.position.z));
        ob->transform()->SetLocalRotation(AngleAxis(p.yaw, vec3::up));
        ob->layer = obstacleLayer;
        if (!pictureOnly) {
            auto* c = ob->AddComponent<BoxCollider>();
            c->SetSize(size);
            c->SetCenter(Vector3(0.f, size.y / 2.f, 0.f));
            c->SetMaterial({Get<float>(o, "friction", obstacleFriction), 0.f});
        }
        const Color color = Get<Color>(o, "color", Color::FromHex(0x8a8580));
        if (o.contains("modelScale"))
            Model(*ob, Get<std::string>(o, "model", "rock"), color, Get<Vector3>(o, "modelScale", size));
        else
            FittedModel(*ob, Get<std::string>(o, "model", "rock"), color, size);
    }

    // Scenery: drawn only, nothing to hit. Edges beyond the ground, far props and ground markings; its
    // height is measured from the ground's top.
    GameObject* scenery = Child(root, "scenery");
    for (const Json& e : EntriesWithRings(doc, code, "scenery", "sceneryRings")) {
        const Placed p = ReadPlaced(e);
        GameObject* g = Child(*scenery, Get<std::string>(e, "model", "rock"),
                              Vector3(p.position.x, groundHeight + p.position.y, p.position.z));
        g->transform()->SetLocalRotation(AngleAxis(p.yaw, vec3::up));
        Model(*g, Get<std::string>(e, "model", "rock"), Get<Color>(e, "color", Color::FromHex(0x8a8580)),
              Get<Vector3>(e, "scale", Vector3(1.f)));
        // Scenery lies at the edges, mostly over water: its shadows would cost a pass for nothing seen.
        if (!Get<bool>(e, "shadows", false))
            for (MeshRenderer* r : g->GetComponentsInChildren<MeshRenderer>(true))
                r->castShadows = false;
    }

    if (auto it = doc.find("props"); it != doc.end() && it->is_array()) {
        GameObject* props = Child(root, "props");
        for (const Json& pr : *it) {
            const std::string name = Get<std::string>(pr, "template", "");
            if (!Templates::Has(name)) {
                Log::Debug(Str("Arena ", code, ": no prop template \"", name, "\""));
                continue;
            }
            const Placed p = ReadPlaced(pr);
            Templates::Instantiate(name, Vector3(p.position.x, groundHeight, p.position.z),
                                   AngleAxis(p.yaw, vec3::up), props->transform(), root.scene());
        }
    }

    // The played arena stays where it is (props only break); its shadows are drawn once, into a map
    // fitted to the ground and the height cars reach above it.
    if (!pictureOnly) {
        MarkStatic(root);
        auto* area = slab->AddComponent<ShadowArea>();
        area->radius = radius;
        area->height = Get<float>(ground, "shadowHeight", area->height);
    }
    if (pictureOnly) {
        // Where the selector's camera looks from: above the arena, turned by the document's angles.
        const Json& view = json_reader::Child(doc, "preview");
        const Quaternion look = Euler(Get<Vector3>(view, "euler", Vector3(48.f, 30.f, 0.f)));
        GameObject* cam = Child(
            root, "previewCamera",
            Vector3(0.f, groundHeight, 0.f) - look * vec3::forward * Get<float>(view, "distance", 44.f));
        cam->transform()->SetLocalRotation(look);
        auto* camera = cam->AddComponent<Camera>();
        camera->fieldOfView = Get<float>(view, "fieldOfView", 40.f);
        camera->farClipPlane = Get<float>(view, "farClipPlane", 160.f);
        camera->backgroundColor = Get<Color>(view, "background", camera->backgroundColor);
        // Draws once a picture is given to it.
        cam->AddComponent<CameraTarget>();
        return;
    }

    GameObject* spawns = Child(root, "spawnPoints");
    int index = 0;
    if (auto it = doc.find("spawnPoints"); it != doc.end() && it->is_array())
        for (const Json& s : *it) {
            const Placed p = ReadPlaced(s);
            GameObject* point = Child(*spawns, Str("spawn", index++), p.position);
            point->transform()->SetLocalRotation(AngleAxis(p.yaw, vec3::up));
            loaded->spawnPoints.emplace_back(point);
        }
    {
        const Placed p = ReadPlaced(json_reader::Child(doc, "playerSpawnPoint"));
        GameObject* point = Child(root, "playerSpawnPoint", p.position);
        point->transform()->SetLocalRotation(AngleAxis(p.yaw, vec3::up));
        loaded->playerSpawnPoint = point;
    }

    AddSpawners<AreaObjectsSpawner>(doc, "areaSpawners", "areaSpawner", root, groundHeight,
                                    [](AreaObjectsSpawner& sp, const Json& a) {
                                        sp.rangeType = Get<std::string>(a, "rangeType", "Circle") == "Square"
                                                           ? AreaObjectsSpawner::RangeType::Square
                                                           : AreaObjectsSpawner::RangeType::Circle;
                                        sp.size = Get<float>(a, "size", 2.f);
                                        sp.minDistance = Get<float>(a, "minDistance", 0.2f);
                                    });
    AddSpawners<LineObjectsSpawner>(
        doc, "lineSpawners", "lineSpawner", root, groundHeight, [](LineObjectsSpawner& sp, const Json& l) {
            sp.distance = Get<Vector3>(l, "distance", vec3::zero);
            sp.eulerAngles = Get<Vector3>(l, "eulerAngles", vec3::zero);
            sp.rotationType = static_cast<RotationType>(std::clamp(Get<int>(l, "rotationType", 7), 0, 7));
        });
}

// Decoration that only stands in the way: trees, rocks, fences, posts on the obstacle layer.
void RegisterDecorations(const Json& doc, int obstacleLayer) {
    const float obstacleFriction = Get<float>(doc, "obstacleFriction", PhysicMaterial{}.friction);
    if (auto it = doc.find("decorations"); it != doc.end() && it->is_object())
        for (const auto& [name, d] : it->items()) {
            if (Templates::Has(name)) continue;
            const Vector3 size = Get<Vector3>(d, "size", Vector3(0.4f));
            const std::string model = Get<std::string>(d, "model", "rock");
            const Color color = Get<Color>(d, "color", Color::FromHex(0x8a8580));
            const Vector3 modelScale = Get<Vector3>(d, "modelScale", size);
            const bool solid = Get<bool>(d, "solid", true);
            Templates::Register(name, [=](GameObject& root) {
                root.layer = obstacleLayer;
                if (solid) {
                    auto* c = root.AddComponent<BoxCollider>();
                    c->SetSize(size);
                    c->SetCenter(Vector3(0.f, size.y / 2.f, 0.f));
                    c->SetMaterial({Get<float>(d, "friction", obstacleFriction), 0.f});
                }
                Model(root, model, color, modelScale);
            });
        }
}

}  // namespace

namespace {
// Calls `use` with each readable arena file that has a code, in file-name order.
template <typename Use>
void ForEachArenaFile(const std::string& dataDir, Use use) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dataDir + "/arenas", ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) Log::Warning(Str("No arenas in ", dataDir, "/arenas"));
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::optional<Json> doc = ReadObjectFile(path.string());
        if (!doc) continue;
        const std::string code = Get<std::string>(*doc, "code", "");
        if (code.empty()) {
            Log::Warning(Str("Arena file ", path.string(), " has no code: skipped"));
            continue;
        }
        use(code, *doc);
    }
}
}  // namespace

std::vector<std::string> ArenaCodes(const std::string& dataDir) {
    std::vector<std::string> codes;
    ForEachArenaFile(dataDir, [&](const std::string& code, const Json&) { codes.push_back(code); });
    return codes;
}

std::vector<Map> RegisterArenas(const std::string& dataDir, const PhysicsSettings& physics) {
    const int groundLayer = LayerIn(physics, "Ground", kGroundLayer);
    const int obstacleLayer = LayerIn(physics, "Obstacle", kObstacleLayer);
    std::vector<Map> maps;
    ForEachArenaFile(dataDir, [&](const std::string& code, const Json& file) {
        const Json* doc = &file;
        RegisterDecorations(*doc, obstacleLayer);
        Json arena = *doc;
        Templates::Register(code, [arena, groundLayer, obstacleLayer](GameObject& root) {
            BuildArena(root, arena, groundLayer, obstacleLayer, false);
        });
        Templates::Register(code + "_preview", [arena, groundLayer, obstacleLayer](GameObject& root) {
            BuildArena(root, arena, groundLayer, obstacleLayer, true);
        });
        Map m;
        m.index = static_cast<int>(maps.size());
        m.mapCode = code;
        m.mapModel = code;
        m.displayName = Get<std::string>(*doc, "displayName", code);
        m.mapPreview = code + "_preview";
        m.previewColor = Get<Color>(Child(*doc, "ground"), "color", Color::FromHex(0x6a9a4a));
        m.minLevel = Get<int>(*doc, "minLevel", 0);
        m.startKillZoneSize = Get<float>(*doc, "startKillZoneSize", 15.f);
        m.defaultPriceCoins = Get<int>(*doc, "priceCoins", 0);
        maps.push_back(m);
    });
    return maps;
}

}  // namespace td
