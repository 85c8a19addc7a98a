#include "content/game_scene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "content/arena_builder.h"
#include "content/json_values.h"
#include "content/models/model_library.h"
#include "content/physics_settings.h"
#include "content/vehicle_templates.h"
#include "economy/ads_manager.h"
#include "economy/bot_names_generator.h"
#include "economy/catalogue_json.h"
#include "economy/daily_reward_manager.h"
#include "economy/gatcha_controller.h"
#include "economy/leaderboard_manager.h"
#include "economy/level_reward_manager.h"
#include "economy/shop_manager.h"
#include "economy/varnex_manager.h"
#include "foundation/data.h"
#include "foundation/utils.h"
#include "match/destructible.h"
#include "match/game_manager.h"
#include "match/kill_zone.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "match/match_flow.h"
#include "match/powerup_manager.h"
#include "platform/physics.h"
#include "services/ad_manager.h"
#include "ui/joystick_view.h"
#include "ui/match_screens.h"
#include "vehicles/bowler_extension.h"
#include "vehicles/bullet.h"
#include "vehicles/car_appearance.h"
#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"
#include "vehicles/cars_manager.h"
#include "vehicles/follow_camera.h"
#include "vehicles/player_car_driver.h"

namespace td {

namespace {
using json_values::Json;
using namespace json_values;

PowerupType ParsePowerupType(const std::string& s) {
    if (s == "MACHINEGUN") return PowerupType::MACHINEGUN;
    if (s == "CHAINSAW") return PowerupType::CHAINSAW;
    if (s != "SHIELD") Log::Warning(Str("Unknown powerup type '", s, "'; reading it as SHIELD"));
    return PowerupType::SHIELD;
}

void AddModelChild(GameObject& on, const std::string& model, Color color, const Vector3& scale) {
    GameObject* m = on.scene()->CreateGameObject("model", on.transform());
    m->transform()->SetLocalScale(scale);
    ApplyModel(*m, model, color);
}

std::vector<Powerup> LoadPowerups(const Json& doc) {
    std::vector<Powerup> out;
    if (auto it = doc.find("powerups"); it != doc.end() && it->is_array())
        for (const Json& e : *it) {
            Powerup p;
            p.powerup = ParsePowerupType(catalogue::Get<std::string>(e, "powerup", "SHIELD"));
            p.isBasic = catalogue::Get<bool>(e, "isBasic", false);
            p.time = catalogue::Get<int>(e, "time", 10);
            p.infinite = catalogue::Get<bool>(e, "infinite", false);
            p.effectName = catalogue::Get<std::string>(e, "effectName", "");
            p.sfxName = catalogue::Get<std::string>(e, "sfxName", "");
            p.additionalTemplate = catalogue::Get<std::string>(e, "additionalTemplate", "");
            p.image = catalogue::Get<std::string>(e, "image", "");
            out.push_back(p);
        }
    return out;
}

// Templates of the match's own objects: supply packages, props, bullets and the chainsaw blade.
void RegisterMatchTemplates(const Json& match, const Json& powerups, const PhysicsSettings& physics) {
    const int ballSensor = LayerIn(physics, "BallSensor", 12);
    const Json& drop = Child(match, "drop");
    const float dropSize = Float(drop, "size", 0.35f);
    const float dropMass = Float(drop, "mass", 1.f);
    const float gravityForce = Float(drop, "gravityForce", 9.8f);
    Templates::Register("dropTemplate", [=](GameObject& root) {
        root.name = "drop";
        auto* body = root.AddComponent<Rigidbody>();
        body->SetMass(dropMass);
        body->SetDrag(2.f);  // the parachute brakes the fall
        auto* box = root.AddComponent<BoxCollider>();
        box->SetSize(Vector3(dropSize));
        auto* d = root.AddComponent<Drop>();
        d->rigidBody = body;
        d->gravityForce = gravityForce;
        GameObject* chute = root.scene()->CreateGameObject("parachute", root.transform());
        chute->transform()->SetLocalPosition(Vector3(0.f, dropSize * 1.5f, 0.f));
        AddModelChild(*chute, "parachute", Color::FromHex(0xf0f0f0), Vector3(dropSize * 2.f));
        d->parachute = chute;
        AddModelChild(root, "crate", Color::FromHex(0x3a86ff), Vector3(dropSize));
    });

    if (auto it = match.find("props"); it != match.end() && it->is_object())
        for (const auto& [name, p] : it->items()) {
            const Vector3 size = Vec3(p, "size", Vector3(0.35f));
            const std::string model = String(p, "model", "crate");
            const Color color =
                catalogue::ParseColor(p.value("color", Json("#a0703c")), Color::FromHex(0xa0703c));
            const float coinChance = Float(p, "coinChance", 0.5f);
            const int rewardXp = Int(p, "rewardXp", 1);
            Templates::Register(name, [=](GameObject& root) {
                auto* box = root.AddComponent<BoxCollider>();
                box->SetSize(size);
                box->SetCenter(Vector3(0.f, size.y / 2.f, 0.f));
                auto* prop = root.AddComponent<Destructible>();
                prop->coinChance = coinChance;
                prop->rewardXp = rewardXp;
                AddModelChild(root, model, color, size);
            });
        }

    const Json& bullet = Child(powerups, "bullet");
    const float speed = Float(bullet, "speed", 9.f);
    const float range = Float(bullet, "maxDistance", 6.f);
    const float radius = Float(bullet, "radius", 0.07f);
    Templates::Register("bullet", [=](GameObject& root) {
        root.layer = ballSensor;
        auto* body = root.AddComponent<Rigidbody>();
        body->SetKinematic(true);
        body->SetUseGravity(false);
        auto* sphere = root.AddComponent<SphereCollider>();
        sphere->SetRadius(radius);
        sphere->SetTrigger(true);
        auto* b = root.AddComponent<Bullet>();
        b->speed = speed;
        b->maxDistance = range;
        AddModelChild(root, "bullet", Color::FromHex(0xffd166), Vector3(radius * 2.f));
    });

    const Vector3 sawSize = Vec3(Child(powerups, "chainsaw"), "size", Vector3(0.7f, 0.2f, 0.25f));
    Templates::Register("chainsaw", [=](GameObject& root) {
        root.layer = ballSensor;
        auto* body = root.AddComponent<Rigidbody>();
        body->SetKinematic(true);
        body->SetUseGravity(false);
        auto* box = root.AddComponent<BoxCollider>();
        box->SetSize(sawSize);
        box->SetTrigger(true);
        root.AddComponent<BowlerExtension>();
        AddModelChild(root, "chainsaw", Color::FromHex(0xc0c0c0), sawSize);
    });
}

// What the match adds to a placed arena: the drop spawner, the water hazard below the ground and the
// Ground marker on the ground slab.
void DecorateArena(LoadedMapObject& arena, const Json& match) {
    GameObject& root = *arena.gameObject();
    Scene* scene = root.scene();
    for (Transform* child : root.transform()->children()) {
        const std::string& n = child->gameObject()->name;
        if (n.size() > 7 && n.compare(n.size() - 7, 7, "_ground") == 0 &&
            !child->gameObject()->GetComponent<Ground>())
            child->gameObject()->AddComponent<Ground>();
    }
    if (!root.GetComponentInChildren<DropSpawner>(true)) {
        const Json& d = Child(match, "dropSpawner");
        GameObject* g = scene->CreateGameObject("dropSpawner", root.transform());
        g->SetActive(false);
        auto* s = g->AddComponent<DropSpawner>();
        s->initDelay = Float(d, "initDelay", 5.f);
        s->nextDelay = Float(d, "nextDelay", 5.f);
        s->spawnHeight = Float(d, "spawnHeight", 10.f);
        s->xzDistance = Float(d, "xzDistance", 6.f);
        g->SetActive(true);
    }
    if (!root.GetComponentInChildren<Destructor>(true)) {
        const Json& h = Child(match, "hazard");
        const float depth = Float(h, "depthBelowGround", 1.2f);
        const float size = Float(h, "size", 200.f);
        GameObject* w = scene->CreateGameObject("waterHazard", root.transform());
        w->transform()->SetLocalPosition(Vector3(0.f, arena.groundHeight - depth - 0.5f, 0.f));
        auto* box = w->AddComponent<BoxCollider>();
        box->SetSize(Vector3(size, 1.f, size));
        box->SetTrigger(true);
        w->AddComponent<Destructor>()->destructorType = Destructor::DestructorType::Water;
    }
}

Json ReadOrEmpty(const std::string& path) {
    auto doc = ReadFile(path);
    return doc ? *doc : Json::object();
}
}  // namespace

AISettings ReadAISettings(const Json& entry) {
    AISettings s;
    s.minLevel = Int(entry, "minLevel", 0);
    s.foresight = Float(entry, "foresight", s.foresight);
    s.randomness = Float(entry, "randomness", s.randomness);
    s.pussyness = Float(entry, "pussyness", s.pussyness);
    s.playerSeeker = Float(entry, "playerSeeker", s.playerSeeker);
    s.zoneAvoider = Float(entry, "zoneAvoider", s.zoneAvoider);
    return s;
}

std::string DefaultContentDir() {
    if (const char* env = std::getenv("TETHER_DERBY_DATA"); env && *env) return env;
    std::error_code ec;
    auto holds = [&](const std::filesystem::path& dir) {
        return std::filesystem::exists(dir / "shop" / "cars.json", ec);
    };
#ifdef TD_DATA_DIR_DEFAULT
    if (holds(TD_DATA_DIR_DEFAULT)) return TD_DATA_DIR_DEFAULT;
#endif
    if (holds("data")) return "data";
    // Beside or above the program: an installed share folder, or the source tree of a build folder.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (holds(dir / "data")) return (dir / "data").string();
            if (holds(dir / "share" / "tether-derby" / "data"))
                return (dir / "share" / "tether-derby" / "data").string();
            if (dir == dir.root_path()) break;
        }
    return "data";
}

void BuildGameScene(Scene& scene, const GameSceneOptions& options) {
    const std::string& dir = options.dataDir;
    const PhysicsSettings physics = LoadPhysicsSettings(dir);
    scene.SetPhysics(CreatePhysicsWorld(physics));
    RegisterVehicleTemplates(dir, physics);
    std::vector<Map> maps = RegisterArenas(dir, physics);
    const Json match = ReadOrEmpty(dir + "/match.json");
    const Json powerupsDoc = ReadOrEmpty(dir + "/powerups.json");
    RegisterMatchTemplates(match, powerupsDoc, physics);
    Bullet::Install();
    BotNamesGenerator::Load(dir + "/names.json");

    GameObject* managers = scene.CreateGameObject("Managers");
    managers->AddComponent<Utils>();
    auto* varnex = managers->AddComponent<VarnexManager>();
    varnex->isOn = options.varnexEdition;
    const Json& v = Child(match, "varnex");
    varnex->reviveCost = Int(v, "reviveCost", 50);
    varnex->boosterCost = Int(v, "boosterCost", 1000);
    varnex->gatchaCost = Int(v, "gatchaCost", 300);
    varnex->keepLevelCost = Int(v, "keepLevelCost", 50);
    varnex->powerupCost = Int(v, "powerupCost", 50);

    auto* shop = managers->AddComponent<ShopManager>();
    shop->LoadCatalogue(dir);
    managers->AddComponent<AdsManager>();
    scene.CreateGameObject("AdManager")->AddComponent<AdManager>();
    managers->AddComponent<PowerupManager>()->powerups = LoadPowerups(powerupsDoc);
    managers->AddComponent<LevelRewardManager>()->Load(dir + "/level_rewards.json");
    managers->AddComponent<LeaderboardManager>();
    const Json& chest = Child(match, "chest");
    managers->AddComponent<GatchaController>()->delayedOpenTime = Float(chest, "delayedOpenTime", 1.f);
    managers->AddComponent<DailyRewardManager>()->dailyKeysAmount =
        Int(Child(match, "dailyReward"), "keys", 2);
    auto* mapsManager = managers->AddComponent<MapsManager>();
    mapsManager->maps = std::move(maps);
    mapsManager->IndexMaps();
    managers->AddComponent<CarsManager>();

    GameObject* zoneObject = scene.CreateGameObject("KillZone");
    auto* zone = zoneObject->AddComponent<KillZone>();
    const Json& z = Child(match, "killZone");
    zone->startSize = Float(z, "startSize", 25.f);
    zone->endSize = Float(z, "endSize", 0.f);
    zone->killTime = Float(z, "killTime", 5.f);
    // The ring wall is a unit cylinder: the zone's scale makes it the circle, and it stands wallHeight
    // high whatever the zone's vertical scale (a tall see-through wall would veil the whole arena).
    // Outside the circle the arena is tinted.
    AddModelChild(*zoneObject, "killZoneRing",
                  catalogue::ParseColor(z.value("color", Json("#ff5fa2")), Color::FromHex(0xff5fa2)),
                  Vector3(1.f, Float(z, "wallHeight", 0.4f) / KillZone::wallScaleY, 1.f));
    ZoneTint& tint = ZoneTint::Current();
    tint.color = catalogue::ParseColor(z.value("outsideTint", Json("#ff5999")), tint.color);
    tint.color.a = Float(z, "outsideTintStrength", 0.25f);
    // The guide line sits on an object of its own: the zone's object is scaled with the circle.
    const Json& guide = Child(match, "zoneGuide");
    GameObject* guideObject = scene.CreateGameObject("ZoneDirector");
    auto* line = guideObject->AddComponent<LineRenderer>();
    line->width = Float(guide, "width", 0.25f);
    line->textureLength = Float(guide, "textureLength", 0.5f);
    line->color = catalogue::ParseColor(guide.value("color", Json("#ffffff")), Color::FromHex(0xffffff));
    line->material = Material::Make(Color{}, "Unlit");
    line->material->mainTexture = GuideLineTexture();
    guideObject->AddComponent<ZoneDirector>()->offsetSpeed = Float(guide, "offsetSpeed", 1.f);

    auto* flow = managers->AddComponent<MatchFlow>();
    const Json& f = Child(match, "matchFlow");
    flow->screenDelay = Float(f, "screenDelay", 1.f);
    flow->reviveOfferDelay = Float(f, "reviveOfferDelay", 2.f);
    flow->reviveMaxTime = Float(f, "reviveMaxTime", 5.f);
    flow->reviveCountdown = Float(f, "reviveCountdown", 3.f);
    flow->coinsPerPlace = Int(f, "coinsPerPlace", 5);
    flow->coinsMultiplier = Int(f, "coinsMultiplier", 4);
    flow->playLockTime = Float(f, "playLockTime", 1.f);
    // The flow's dialogs are panels of the stack in every run; the screens add their layouts later.
    scene.CreateGameObject("Screens")->AddComponent<MatchScreens>();
    PlayerCarDriver::onPlayerDeath = [] {
        if (MatchFlow::Instance) MatchFlow::Instance->OnPlayerDeath();
    };

    GameObject* cameraObject = scene.CreateGameObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    auto* follow = cameraObject->AddComponent<CamFollow>();
    const Json& c = Child(match, "camera");
    follow->distance = Float(c, "distance", 18.f);
    follow->menuDistance = Float(c, "menuDistance", 10.f);
    follow->rotation = Float(c, "rotation", -90.f);
    follow->heightAngle = Float(c, "heightAngle", 55.f);
    follow->distancePerKill = Float(c, "distancePerKill", 0.5f);
    follow->maxDistance = Float(c, "maxDistance", 5.f);
    follow->cameraLength = Float(c, "cameraLength", 20.f);
    follow->distancePerSecond = Float(c, "distancePerSecond", 4.f);
    follow->menuOffset = Vec3(c, "menuOffset", vec3::zero);
    follow->cameras.emplace_back(camera);
    // The camera keeps its viewing direction: down at the height angle, towards the target.
    cameraObject->transform()->SetRotation(Euler(follow->heightAngle, -90.f - follow->rotation, 0.f));

    // The player's touch controller, made after the camera it casts its ground rays from.
    const Json& input = Child(match, "controller");
    GameObject* controllerObject = scene.CreateGameObject("CarController");
    auto* controller = controllerObject->AddComponent<CarController>();
    controller->controlMode = static_cast<ControlMode>(std::clamp(Data::GetInt("ControlMode", 1), 0, 2));
    controller->protectionDistance = Float(input, "protectionDistance", controller->protectionDistance);
    controller->maxDistance = Float(input, "maxDistance", controller->maxDistance);
    auto* joystick = controllerObject->AddComponent<JoystickView>();
    joystick->controller = controller;
    joystick->baseTint = catalogue::ParseColor(input.value("joystickColor", Json("#ffffff")), Color{});
    joystick->baseTint.a = Float(input, "joystickAlpha", joystick->baseTint.a);
    joystick->knobTint = catalogue::ParseColor(input.value("knobColor", Json("#ffffff")), Color{});
    joystick->knobTint.a = Float(input, "knobAlpha", joystick->knobTint.a);
    joystick->knobShare = Float(input, "knobShare", joystick->knobShare);

    auto* gm = managers->AddComponent<GameManager>();
    const Json& g = Child(match, "gameManager");
    gm->botsCount = options.botsCount >= 0 ? options.botsCount : Int(g, "botsCount", 8);
    gm->respawnLockMult = Float(g, "respawnLockMult", 0.25f);
    CarBase::botRespawnDelay = Float(g, "botRespawnDelay", 3.f);
    gm->damageDelayTime = Float(g, "damageDelayTime", 500.f);
    gm->chainModVal = Int(g, "chainModVal", 2);
    gm->coinsIncreasePerSecond = Int(g, "coinsIncreasePerSecond", 20);
    if (auto ai = ReadFile(dir + "/ai_settings.json"))
        for (const Json& e : Array(*ai, "aiSettings")) {
            if (e.is_object()) gm->aiSettings.push_back(ReadAISettings(e));
        }
    if (gm->aiSettings.empty()) gm->aiSettings.push_back(AISettings{});
    GameManager::onArenaPlaced = [match](LoadedMapObject& arena) { DecorateArena(arena, match); };
}

}  // namespace td
