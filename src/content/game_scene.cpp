/*
 * Assembles the playable scene from JSON catalogues. Physics settings come first, because the
 * world, the vehicles, the arenas and the match templates take them; then follow the managers, the
 * kill zone, the camera, the touch controller and GameManager. Templates are functions registered
 * under a name and run later, so they carry their numbers by copy. Two hooks tie in later events:
 * the player's death goes to MatchFlow, and a placed arena goes through DecorateArena. Tuning
 * values have fallbacks in the code or in the components, so a missing match.json still gives a
 * full set.
 */
#include "content/game_scene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "content/arena_builder.h"
#include "content/models/model_library.h"
#include "content/physics_settings.h"
#include "content/vehicle_templates.h"
#include "economy/ads_manager.h"
#include "economy/bot_names_generator.h"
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
#include "platform/engine/background_task.h"
#include "platform/json_reader.h"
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

// The tuning of match.json's sections, over the components' own defaults.
TD_JSON_FIELDS(VarnexManager, reviveCost, boosterCost, gatchaCost, keepLevelCost, powerupCost)
TD_JSON_FIELDS(MatchFlow, screenDelay, reviveOfferDelay, reviveMaxTime, reviveCountdown, coinsPerPlace,
               coinsMultiplier, playLockTime)
TD_JSON_FIELDS(KillZone, startSize, endSize, killTime)
TD_JSON_FIELDS(DropSpawner, initDelay, nextDelay, spawnHeight, xzDistance)
TD_JSON_FIELDS(CamFollow, distance, menuDistance, rotation, heightAngle, distancePerKill, maxDistance,
               cameraLength, minNearClipPlane, distancePerSecond, menuOffset)
TD_JSON_FIELDS(GameManager, botsCount, respawnLockMult, damageDelayTime, chainModVal, coinsIncreasePerSecond)

namespace {
using json_reader::Json;
using namespace json_reader;

// An entry without a powerup field arrives here as the text SHIELD and passes silently; a name
// that matches no enumerator logs the warning.
PowerupType ParsePowerupType(const std::string& s) {
    if (const std::optional<PowerupType> type = EnumValue<PowerupType>(s)) return *type;
    Log::Warning(Str("Unknown powerup type '", s, "'; reading it as SHIELD"));
    return PowerupType::SHIELD;
}

// A body moved by code, not by forces (bullets and the chainsaw ride on cars or fly straight).
void AddKinematicBody(GameObject& root) {
    auto* body = root.AddComponent<Rigidbody>();
    body->SetKinematic(true);
    body->SetUseGravity(false);
}

// A powerup's part that only senses what it touches: on the ball-sensor layer, moved by its script,
// with a trigger of the shape `size` sets.
template <typename Shape, typename Size>
void AddSensor(GameObject& root, int layer, Size size) {
    // `size` is called before this returns, so the templates may hand in a lambda that refers to
    // their locals by reference.
    root.layer = layer;
    AddKinematicBody(root);
    auto* shape = root.AddComponent<Shape>();
    size(*shape);
    shape->SetTrigger(true);
}

// The model sits on a child of its own so that its scale stretches the picture alone and leaves
// the parent's collider as it was.
void AddModelChild(GameObject& on, const std::string& model, Color color, const Vector3& scale) {
    GameObject* m = on.scene()->CreateGameObject("model", on.transform());
    m->transform()->SetLocalScale(scale);
    ApplyModel(*m, model, color);
}

std::vector<Powerup> LoadPowerups(const Json& doc) {
    std::vector<Powerup> out;
    // A missing or non-array list gives no powerups. Fields an entry lacks take the defaults
    // below: an entry with just a name becomes a non-basic, finite powerup with a time of 10.
    if (auto it = doc.find("powerups"); it != doc.end() && it->is_array())
        for (const Json& e : *it) {
            Powerup p;
            p.powerup = ParsePowerupType(json_reader::Get<std::string>(e, "powerup", "SHIELD"));
            p.isBasic = json_reader::Get<bool>(e, "isBasic", false);
            p.time = json_reader::Get<int>(e, "time", 10);
            p.infinite = json_reader::Get<bool>(e, "infinite", false);
            p.effectName = json_reader::Get<std::string>(e, "effectName", "");
            p.sfxName = json_reader::Get<std::string>(e, "sfxName", "");
            p.additionalTemplate = json_reader::Get<std::string>(e, "additionalTemplate", "");
            p.image = json_reader::Get<std::string>(e, "image", "");
            out.push_back(p);
        }
    return out;
}

// Templates of the match's own objects: supply packages, props, bullets and the chainsaw blade.
void RegisterMatchTemplates(const Json& match, const Json& powerups, const PhysicsSettings& physics) {
    const int ballSensor = LayerIn(physics, "BallSensor", 12);
    const Json& drop = Child(match, "drop");
    const float dropSize = Get<float>(drop, "size", 0.35f);
    const float dropMass = Get<float>(drop, "mass", 1.f);
    const float gravityForce = Get<float>(drop, "gravityForce", 9.8f);
    // Runs for each drop made later, when the Json references above are gone, hence the capture by
    // copy.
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
        // At the default size of 0.35 the parachute sits 0.525 above the crate's origin, and its
        // model is scaled to 0.7, twice the crate.
        chute->transform()->SetLocalPosition(Vector3(0.f, dropSize * 1.5f, 0.f));
        AddModelChild(*chute, "parachute", Color::FromHex(0xf0f0f0), Vector3(dropSize * 2.f));
        d->parachute = chute;
        AddModelChild(root, "crate", Color::FromHex(0x3a86ff), Vector3(dropSize));
    });

    // Each key under props becomes the name of a template; a file without the section registers
    // none.
    if (auto it = match.find("props"); it != match.end() && it->is_object())
        for (const auto& [name, p] : it->items()) {
            const Vector3 size = Get<Vector3>(p, "size", Vector3(0.35f));
            const std::string model = Get<std::string>(p, "model", "crate");
            const Color color = json_reader::Get<Color>(p, "color", Color::FromHex(0xa0703c));
            const float coinChance = Get<float>(p, "coinChance", 0.5f);
            const int rewardXp = Get<int>(p, "rewardXp", 1);
            Templates::Register(name, [=](GameObject& root) {
                auto* box = root.AddComponent<BoxCollider>();
                box->SetSize(size);
                // Raising the centre by half the height puts the bottom face of the box on the
                // prop's origin: a height of 0.35 gives a centre at 0.175.
                box->SetCenter(Vector3(0.f, size.y / 2.f, 0.f));
                auto* prop = root.AddComponent<Destructible>();
                prop->coinChance = coinChance;
                prop->rewardXp = rewardXp;
                AddModelChild(root, model, color, size);
            });
        }

    const Json& bullet = Child(powerups, "bullet");
    const float speed = Get<float>(bullet, "speed", 9.f);
    const float range = Get<float>(bullet, "maxDistance", 6.f);
    const float radius = Get<float>(bullet, "radius", 0.07f);
    Templates::Register("bullet", [=](GameObject& root) {
        AddSensor<SphereCollider>(root, ballSensor, [&](SphereCollider& c) { c.SetRadius(radius); });
        auto* b = root.AddComponent<Bullet>();
        b->speed = speed;
        b->maxDistance = range;
        // The model takes the sensor's diameter as its scale: a radius of 0.07 gives 0.14.
        AddModelChild(root, "bullet", Color::FromHex(0xffd166), Vector3(radius * 2.f));
    });

    const Vector3 sawSize = Get<Vector3>(Child(powerups, "chainsaw"), "size", Vector3(0.7f, 0.2f, 0.25f));
    // One size feeds both the trigger box and the model, so tuning it changes the blade's reach
    // and its looks together.
    Templates::Register("chainsaw", [=](GameObject& root) {
        AddSensor<BoxCollider>(root, ballSensor, [&](BoxCollider& c) { c.SetSize(sawSize); });
        root.AddComponent<BowlerExtension>();
        AddModelChild(root, "chainsaw", Color::FromHex(0xc0c0c0), sawSize);
    });
}

// What the match adds to a placed arena: the drop spawner, the water hazard below the ground and the
// Ground marker on the ground slab.
void DecorateArena(LoadedMapObject& arena, const Json& match) {
    // Each addition is made only when a search of the arena finds none, so an arena that brings
    // its own spawner or hazard keeps it, and decorating the same arena again does not double
    // them.
    GameObject& root = *arena.gameObject();
    Scene* scene = root.scene();
    for (Transform* child : root.transform()->children()) {
        const std::string& n = child->gameObject()->name;
        // Seven is the length of the suffix. The size test keeps the start of the compare from
        // wrapping below zero, and being strict it also passes over a child named just "_ground".
        if (n.size() > 7 && n.compare(n.size() - 7, 7, "_ground") == 0 &&
            !child->gameObject()->GetComponent<Ground>())
            child->gameObject()->AddComponent<Ground>();
    }
    if (!root.GetComponentInChildren<DropSpawner>(true)) {
        GameObject* g = scene->CreateGameObject("dropSpawner", root.transform());
        // The object is off while the component is added and filled, and goes on only once the
        // values from match.json are in place.
        g->SetActive(false);
        auto* s = g->AddComponent<DropSpawner>();
        TdJsonReadFields(Child(match, "dropSpawner"), *s);
        g->SetActive(true);
    }
    if (!root.GetComponentInChildren<Destructor>(true)) {
        const Json& h = Child(match, "hazard");
        const float depth = Get<float>(h, "depthBelowGround", 1.2f);
        const float size = Get<float>(h, "size", 200.f);
        GameObject* w = scene->CreateGameObject("waterHazard", root.transform());
        // The box is 1 high, so the extra 0.5 brings its top face, not its centre, to the wanted
        // depth. With the ground at 0 and a depth of 1.2 the centre is at -1.7 and the top at
        // -1.2.
        w->transform()->SetLocalPosition(Vector3(0.f, arena.groundHeight - depth - 0.5f, 0.f));
        auto* box = w->AddComponent<BoxCollider>();
        box->SetSize(Vector3(size, 1.f, size));
        box->SetTrigger(true);
        w->AddComponent<Destructor>()->destructorType = Destructor::DestructorType::Water;
    }
}

// An unreadable file becomes an empty object, so the lookups that follow find nothing and use
// their defaults.
Json ReadOrEmpty(const std::string& path) {
    auto doc = ReadObjectFile(path);
    return doc ? *doc : Json::object();
}
}  // namespace

// Each field is read over the value the struct already has, so its defaults stay in one place;
// minLevel alone falls back to the 0 written here.
AISettings ReadAISettings(const Json& entry) {
    AISettings s;
    s.minLevel = Get<int>(entry, "minLevel", 0);
    s.foresight = Get<float>(entry, "foresight", s.foresight);
    s.randomness = Get<float>(entry, "randomness", s.randomness);
    s.pussyness = Get<float>(entry, "pussyness", s.pussyness);
    s.playerSeeker = Get<float>(entry, "playerSeeker", s.playerSeeker);
    s.zoneAvoider = Get<float>(entry, "zoneAvoider", s.zoneAvoider);
    return s;
}

std::string DefaultContentDir() {
    // A non-empty variable wins outright, with no check that the folder holds a catalogue; an
    // empty one counts as unset.
    if (const char* env = std::getenv("TETHER_DERBY_DATA"); env && *env) return env;
    // With an error code the filesystem calls report trouble without throwing, so a folder that
    // cannot be looked into is simply passed over.
    std::error_code ec;
    // Looks for a catalogue file and not just the folder, so an unrelated folder named data is not
    // taken.
    auto holds = [&](const std::filesystem::path& dir) {
        return std::filesystem::exists(dir / "shop" / "cars.json", ec);
    };
#ifdef TD_DATA_DIR_DEFAULT
    if (holds(TD_DATA_DIR_DEFAULT)) return TD_DATA_DIR_DEFAULT;
#endif
    // Relative to the working directory, so this match depends on where the program was started.
    if (holds("data")) return "data";
    // Beside or above the program: an installed share folder, or the source tree of a build folder.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // On a system without /proc the link cannot be read, and the climb through the parent folders
    // is skipped.
    if (!ec)
        for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            // For a program in /usr/bin the climb tries /usr/bin/data,
            // /usr/bin/share/tether-derby/data, /usr/data and then /usr/share/tether-derby/data.
            if (holds(dir / "data")) return (dir / "data").string();
            if (holds(dir / "share" / "tether-derby" / "data"))
                return (dir / "share" / "tether-derby" / "data").string();
            // The parent of the root is the root itself, so without this stop the loop would never
            // end.
            if (dir == dir.root_path()) break;
        }
    // Returned even though no search succeeded, so a caller cannot take the result as proof that
    // the folder exists.
    return "data";
}

void BuildGameScene(Scene& scene, const GameSceneOptions& options) {
    const std::string& dir = options.dataDir;
    // One settings object serves the world and the templates alike, so that they work from the
    // same layers.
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
    // Comes from the options alone: the field list for VarnexManager holds only costs, so
    // match.json cannot change it.
    varnex->isOn = options.varnexEdition;
    TdJsonReadFields(Child(match, "varnex"), *varnex);

    auto* shop = managers->AddComponent<ShopManager>();
    // Declared at this level because LoadCatalogue gets a pointer into it, which has to stay valid
    // for the whole call.
    std::optional<ShopManager::PictureEntries> painted;
    if (options.paintedCatalogue) painted = TakeWithin(*options.paintedCatalogue);
    // Not painted ahead, or its worker found no free core: painted here.
    shop->LoadCatalogue(dir, painted ? &*painted : nullptr);
    managers->AddComponent<AdsManager>();
    scene.CreateGameObject("AdManager")->AddComponent<AdManager>();
    managers->AddComponent<PowerupManager>()->powerups = LoadPowerups(powerupsDoc);
    managers->AddComponent<LevelRewardManager>()->Load(dir + "/level_rewards.json");
    managers->AddComponent<LeaderboardManager>();
    const Json& chest = Child(match, "chest");
    managers->AddComponent<GatchaController>()->delayedOpenTime = Get<float>(chest, "delayedOpenTime", 1.f);
    managers->AddComponent<DailyRewardManager>()->dailyKeysAmount =
        Get<int>(Child(match, "dailyReward"), "keys", 2);
    auto* mapsManager = managers->AddComponent<MapsManager>();
    mapsManager->maps = std::move(maps);
    // Has to follow the assignment, since the index is made from the list of maps.
    mapsManager->IndexMaps();
    managers->AddComponent<CarsManager>();

    GameObject* zoneObject = scene.CreateGameObject("KillZone");
    auto* zone = zoneObject->AddComponent<KillZone>();
    const Json& z = Child(match, "killZone");
    // Fills startSize, endSize and killTime only; the colours and the wall height in the same
    // section are read one by one below.
    TdJsonReadFields(z, *zone);
    // The ring wall is a unit cylinder: the zone's scale makes it the circle, and it stands wallHeight
    // high whatever the zone's vertical scale (a tall see-through wall would veil the whole arena).
    // Outside the circle the arena is tinted.
    AddModelChild(*zoneObject, "killZoneRing", json_reader::Get<Color>(z, "color", Color::FromHex(0xff5fa2)),
                  Vector3(1.f, Get<float>(z, "wallHeight", 0.4f) / KillZone::wallScaleY, 1.f));
    // The tint is shared state and not part of the scene, so a new build has to set it afresh.
    ZoneTint& tint = ZoneTint::Current();
    tint.color = json_reader::Get<Color>(z, "outsideTint", Color::FromHex(0xff5999));
    // Written after the colour, so the strength replaces whatever alpha the colour brought along.
    tint.color.a = Get<float>(z, "outsideTintStrength", 0.25f);
    // The guide line sits on an object of its own: the zone's object is scaled with the circle.
    const Json& guide = Child(match, "zoneGuide");
    GameObject* guideObject = scene.CreateGameObject("ZoneDirector");
    auto* line = guideObject->AddComponent<LineRenderer>();
    line->width = Get<float>(guide, "width", 0.25f);
    line->textureLength = Get<float>(guide, "textureLength", 0.5f);
    line->color = json_reader::Get<Color>(guide, "color", Color::FromHex(0xffffff));
    line->material = Material::Make(Color{}, "Unlit");
    line->material->mainTexture = GuideLineTexture();
    guideObject->AddComponent<ZoneDirector>()->offsetSpeed = Get<float>(guide, "offsetSpeed", 1.f);

    auto* flow = managers->AddComponent<MatchFlow>();
    TdJsonReadFields(Child(match, "matchFlow"), *flow);
    // The flow's dialogs are panels of the stack in every run; the screens add their layouts later.
    scene.CreateGameObject("Screens")->AddComponent<MatchScreens>();
    // A static hook that looks the flow up when the player dies; with no flow alive the death is
    // ignored.
    PlayerCarDriver::onPlayerDeath = [] {
        if (MatchFlow::Instance) MatchFlow::Instance->OnPlayerDeath();
    };

    GameObject* cameraObject = scene.CreateGameObject("Main Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    auto* follow = cameraObject->AddComponent<CamFollow>();
    // The fields must be read before the rotation below, which uses two of them: a rotation of 30
    // turns the camera to a yaw of -120 degrees.
    TdJsonReadFields(Child(match, "camera"), *follow);
    follow->cameras.emplace_back(camera);
    // The camera keeps its viewing direction: down at the height angle, towards the target.
    cameraObject->transform()->SetRotation(Euler(follow->heightAngle, -90.f - follow->rotation, 0.f));

    // The player's touch controller, made after the camera it casts its ground rays from.
    const Json& input = Child(match, "controller");
    GameObject* controllerObject = scene.CreateGameObject("CarController");
    auto* controller = controllerObject->AddComponent<CarController>();
    // The stored number is clamped before the cast, so a stale or edited setting still gives a
    // mode from 0 to 2: 7 becomes 2 and -3 becomes 0. A player without a saved choice gets 1.
    controller->controlMode = static_cast<ControlMode>(std::clamp(Data::GetInt("ControlMode", 1), 0, 2));
    // The component's present value is passed as the fallback, so a setting the section lacks
    // stays as it was. The joystick's shares and alphas below work the same way.
    controller->protectionDistance = Get<float>(input, "protectionDistance", controller->protectionDistance);
    controller->maxDistance = Get<float>(input, "maxDistance", controller->maxDistance);
    auto* joystick = controllerObject->AddComponent<JoystickView>();
    joystick->controller = controller;
    joystick->baseTint = json_reader::Get<Color>(input, "joystickColor", Color::FromHex(0xffffff));
    joystick->baseTint.a = Get<float>(input, "joystickAlpha", joystick->baseTint.a);
    joystick->knobTint = json_reader::Get<Color>(input, "knobColor", Color::FromHex(0xffffff));
    joystick->knobTint.a = Get<float>(input, "knobAlpha", joystick->knobTint.a);
    joystick->knobShare = Get<float>(input, "knobShare", joystick->knobShare);

    auto* gm = managers->AddComponent<GameManager>();
    const Json& g = Child(match, "gameManager");
    TdJsonReadFields(g, *gm);
    // Follows the read of match.json so that the option wins. The test lets 0 through, which asks
    // for a match without bots.
    if (options.botsCount >= 0) gm->botsCount = options.botsCount;
    // A static of CarBase and not a GameManager field, so it is read by hand here.
    CarBase::botRespawnDelay = Get<float>(g, "botRespawnDelay", 3.f);
    // Entries that are not objects are skipped, and a missing file leaves the list empty for the
    // check below.
    if (auto ai = ReadObjectFile(dir + "/ai_settings.json"))
        for (const Json& e : Array(*ai, "aiSettings")) {
            if (e.is_object()) gm->aiSettings.push_back(ReadAISettings(e));
        }
    // Keeps at least one personality in the list, with default values, whatever the file held.
    if (gm->aiSettings.empty()) gm->aiSettings.push_back(AISettings{});
    // The document is captured by copy because arenas are placed after this function and its
    // locals are gone.
    GameManager::onArenaPlaced = [match](LoadedMapObject& arena) { DecorateArena(arena, match); };
}

}  // namespace td
