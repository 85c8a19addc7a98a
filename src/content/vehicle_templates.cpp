/*
 * Reads three JSON files of vehicle settings and registers builders for the car, the chain link
 * and the balls. Each file is read over a record that already holds defaults; then some values are
 * clamped and layer names become numbers, once, at registration. The builders are lambdas with
 * their own copies of those records, and they fill a root object with bodies, colliders, joints
 * and children. Changing a record after its builder is registered therefore has no effect. The
 * templates are tied together by name: the car's chain builder is given the link's name, and the
 * ball names go back to the caller.
 */
#include "content/vehicle_templates.h"

#include <memory>

#include "content/physics_settings.h"
#include "platform/json_reader.h"
#include "platform/render.h"
#include "vehicles/bowler.h"
#include "vehicles/car_appearance.h"
#include "vehicles/car_base.h"
#include "vehicles/car_ground_detector.h"
#include "vehicles/car_info.h"
#include "vehicles/car_scaler.h"

namespace td {

namespace {

// The three vehicle files as records, each field with its default; the files may leave any out.
struct LinkSpec {
    // Both shapes use radius, center and friction, while height and direction matter to the
    // capsule alone. The default anchor's 0.07 along x is half the 0.14 that ChainSpec's distance
    // has along z; a 90 degree turn about y, as in its eulerAngles, lines those axes up.
    float mass = 0.35f, drag = 0.5f, angularDrag = 1.f, radius = 0.035f, height = 0.16f, friction = 0.1f;
    float modelScale = 0.4f;
    int direction = 0;
    // "capsule" along the link, or "sphere" of the link's radius at `center`.
    std::string shape = "capsule";
    Vector3 center{0.f}, anchor{-0.07f, 0.f, 0.f}, axis{0.f, 1.f, 0.f};
    std::string layer = "Chain", model = "link";
    Color color = Color::FromHex(0x8a8a8a);
};
TD_JSON_FIELDS(LinkSpec, mass, drag, angularDrag, radius, height, friction, modelScale, direction, shape,
               center, anchor, axis, layer, model, color)

// The chain builder's fields, under their own names.
struct ChainSpec {
    int links = 8;
    Vector3 distance{0.f, 0.f, -0.14f}, initDistance{0.f, 0.22f, -0.52f}, endpointDistance{0.f, 0.f, -0.02f},
        eulerAngles{0.f, 90.f, 0.f}, ballConnectedAnchor{0.02f, 0.f, 0.f};
    bool rotateOdds = true;
};
TD_JSON_FIELDS(ChainSpec, links, distance, initDistance, endpointDistance, eulerAngles, ballConnectedAnchor,
               rotateOdds)

// chain.json: the builder's fields, and the link under "link".
struct ChainFile {
    ChainSpec chain;
    LinkSpec link;
};
// The chain's fields stand at the top level of the file, so the same object is read into
// file.chain, while the link has an object of its own. {"links": 10, "link": {"mass": 0.5}} sets
// chain.links to 10 and link.mass to 0.5.
[[maybe_unused]] void TdJsonReadFields(const json_reader::Json& j, ChainFile& file) {
    json_reader::ReadValue(j, file.chain);
    json_reader::Read(j, "link", file.link);
}

// The name is left out of the field list below, because the registration code takes it from the
// "template" key.
struct BallSpec {
    std::string name, model = "smooth";
    Color color = Color::FromHex(0x3c3c44);
    float mass = 1.5f, drag = 0.2f, angularDrag = 0.5f, radius = 0.2f, triggerRadius = 0.24f,
          friction = 0.15f, bounciness = 0.1f;
    std::string layer = "Ball", sensorLayer = "BallSensor";
};
TD_JSON_FIELDS(BallSpec, model, color, mass, drag, angularDrag, radius, triggerRadius, friction, bounciness,
               layer, sensorLayer)

struct TagLabelSpec {
    // These fields have no defaults. CarSpec fills its two labels by position, so a field added or
    // moved here must be matched in both of those lists.
    float worldHeight, minPixels, maxPixels;
    Color color;
    Vector3 offset;
};
TD_JSON_FIELDS(TagLabelSpec, worldHeight, minPixels, maxPixels, color, offset)

struct NoseSpec {
    // A rounded nose in front of the box (radius 0 for none).
    float radius = 0.f;
    Vector3 center{0.f};
};
TD_JSON_FIELDS(NoseSpec, radius, center)

struct BodySpec {
    float mass = 2.f, drag = 0.1f, angularDrag = 2.f, friction = 0.02f;
    Vector3 size{0.5f, 0.3f, 0.9f}, center{0.f, 0.17f, 0.f}, centerOfMass{0.f, 0.05f, 0.f};
    NoseSpec nose;
    std::string layer = "Car";
};
TD_JSON_FIELDS(BodySpec, mass, drag, angularDrag, friction, size, center, centerOfMass, nose, layer)

struct SensorSpec {
    Vector3 size{0.4f, 0.12f, 0.7f}, center{0.f};
    std::string layer = "CarSensor";
};
TD_JSON_FIELDS(SensorSpec, size, center, layer)

struct DriveSpec {
    float carPower = 20.f, carTurningPower = 200.f, carMaxSpeed = 1.5f, shootingOffset = 0.275f,
          shootingY = 0.1f, deltaShooting = 0.5f, respawnClearance = 0.5f;
};
TD_JSON_FIELDS(DriveSpec, carPower, carTurningPower, carMaxSpeed, shootingOffset, shootingY, deltaShooting,
               respawnClearance)

struct ModelSpec {
    Vector3 location{0.f, 0.02f, 0.f}, euler{0.f};
    float scale = 0.9f;
};
TD_JSON_FIELDS(ModelSpec, location, euler, scale)

struct LimiterSpec {
    float limitX = 45.f, rotationFixSpeed = 90.f;
};
TD_JSON_FIELDS(LimiterSpec, limitX, rotationFixSpeed)

struct ScalerSpec {
    float ballScalePerKill = 0.1f, baseBallScale = 1.f, maxBallScale = 1.6f, baseCarScale = 1.f,
          maxCarScale = 2.f, carScaleAgainstBallScale = 0.1f;
};
TD_JSON_FIELDS(ScalerSpec, ballScalePerKill, baseBallScale, maxBallScale, baseCarScale, maxCarScale,
               carScaleAgainstBallScale)

struct CarSpec {
    BodySpec body;
    SensorSpec groundDetector;
    DriveSpec drive;
    ModelSpec model;
    LimiterSpec angleLimiter;
    ScalerSpec scaler;
    Vector3 chainsawMount{0.f, 0.15f, 0.5f}, flagMount{-0.18f, 0.3f, -0.35f}, nameTag{0.f, 0.8f, 0.f};
    Color offScreenArrowColor = Color::FromHex(0xffffff);
    // The name tag's two texts: the name and, over it, the player's zone countdown.
    TagLabelSpec nameTagLabel{0.3f, 12.f, 22.f, Color::FromHex(0xffffff), vec3::zero};
    TagLabelSpec zoneDangerLabel{0.6f, 20.f, 44.f, Color::FromHex(0xff4d4d), Vector3(0.f, 0.45f, 0.f)};
};
TD_JSON_FIELDS(CarSpec, body, groundDetector, drive, model, angleLimiter, scaler, chainsawMount, flagMount,
               nameTag, offScreenArrowColor, nameTagLabel, zoneDangerLabel)

// The file's record over the defaults; a missing or damaged file leaves the defaults (with a log line).
template <typename T>
void ReadSpecFile(const std::string& path, T& spec) {
    if (std::optional<json_reader::Json> doc = json_reader::ReadObjectFile(path)) {
        json_reader::FileScope file(path);
        json_reader::ReadValue(*doc, spec);
    }
}

WorldLabel* MakeTagLabel(GameObject& on, const TagLabelSpec& spec) {
    auto* label = on.AddComponent<WorldLabel>();
    json_reader::CopyFields(spec, *label);
    return label;
}

Rigidbody* AddRigidbody(GameObject& root, float mass, float drag, float angularDrag) {
    auto* rb = root.AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetDrag(drag);
    rb->SetAngularDrag(angularDrag);
    return rb;
}

// The model gets a child object of its own, so its turn and scale leave the root's colliders and
// joint anchors alone.
void AddModel(GameObject& parent, const std::string& model, Color color, const Vector3& euler, float scale) {
    GameObject* m = parent.scene()->CreateGameObject("model", parent.transform());
    m->transform()->SetLocalPosition(vec3::zero);
    m->transform()->SetLocalRotation(Euler(euler));
    m->transform()->SetLocalScale(Vector3(scale));
    ApplyModel(*m, model, color);
}

}  // namespace

VehicleTemplateNames RegisterVehicleTemplates(const std::string& dataDir, const PhysicsSettings& physics) {
    VehicleTemplateNames names;
    CarSpec car;
    ReadSpecFile(dataDir + "/vehicles/car.json", car);
    // A zero or negative mass becomes 0.01. A negative nose radius becomes 0, which the car
    // builder takes as no nose.
    car.body.mass = std::max(0.01f, car.body.mass);
    car.body.nose.radius = std::max(0.f, car.body.nose.radius);
    const int carLayer = LayerIn(physics, car.body.layer, 8);
    const int carSensorLayer = LayerIn(physics, car.groundDetector.layer, 11);

    ChainFile chainFile;
    ReadSpecFile(dataDir + "/vehicles/chain.json", chainFile);
    ChainSpec& chain = chainFile.chain;
    // chain is a reference, so this clamp changes chainFile.chain, the record the car builder
    // copies later. A count of 0 becomes 1, and 100 becomes 64.
    chain.links = std::max(1, std::min(64, chain.links));
    LinkSpec& link = chainFile.link;
    link.mass = std::max(0.001f, link.mass);
    link.direction = std::max(0, std::min(2, link.direction));
    // Any word other than "sphere", a misspelt one included, gives the capsule.
    const bool linkSphere = link.shape == "sphere";
    const int linkLayer = LayerIn(physics, link.layer, 9);

    struct BallsFile {
        BallSpec defaults;
        std::vector<BallSpec> balls;
    } ballsFile;
    std::vector<BallSpec> balls;
    const std::string ballsPath = dataDir + "/vehicles/balls.json";
    if (std::optional<json_reader::Json> doc = json_reader::ReadObjectFile(ballsPath)) {
        json_reader::FileScope file(ballsPath);
        // The defaults must be read before the list, as each ball starts as a copy of them. With a
        // default mass of 2, an entry that sets only "radius" keeps 2, while one with "mass": 0
        // ends at 0.01.
        json_reader::Read(*doc, "defaults", ballsFile.defaults);
        for (const json_reader::Json& b : json_reader::Array(*doc, "balls")) {
            // Each ball is the defaults with its own model, colour and sizes over them.
            BallSpec s = ballsFile.defaults;
            // The model is not inherited: one named under "defaults" is dropped here.
            s.model = "smooth";
            s.name = json_reader::Get<std::string>(b, "template", "");
            // An entry without a template name, or one for which ReadValue returns false, is
            // skipped and the rest of the list still loads.
            if (s.name.empty() || !json_reader::ReadValue(b, s)) continue;
            s.mass = std::max(0.01f, s.mass);
            balls.push_back(s);
        }
    }
    // The loop clamps each ball's own mass; this covers the defaults, which the fallback ball
    // below copies.
    ballsFile.defaults.mass = std::max(0.01f, ballsFile.defaults.mass);
    // Reached when the file could not be read, the list is empty or every entry was skipped. The
    // one ball made here means that the returned list has at least one name.
    if (balls.empty()) {
        BallSpec s = ballsFile.defaults;
        s.name = "ball_smooth";
        s.model = "smooth";
        balls.push_back(s);
    }
    // One pair of layers serves all the balls, and it comes from the defaults, not from a ball's
    // own entry.
    const int ballLayer = LayerIn(physics, ballsFile.defaults.layer, 10);
    const int ballSensorLayer = LayerIn(physics, ballsFile.defaults.sensorLayer, 12);

    // link refers to a local record, but capturing it by value copies the record itself, so the
    // builder does not depend on anything that ends with this function.
    Templates::Register(names.link, [link, linkSphere, linkLayer](GameObject& root) {
        root.layer = linkLayer;
        AddRigidbody(root, link.mass, link.drag, link.angularDrag);
        Collider* shape = nullptr;
        if (linkSphere) {
            auto* sphere = root.AddComponent<SphereCollider>();
            sphere->SetRadius(link.radius);
            shape = sphere;
        } else {
            auto* capsule = root.AddComponent<CapsuleCollider>();
            capsule->SetRadius(link.radius);
            capsule->SetHeight(link.height);
            capsule->SetDirection(link.direction);
            shape = capsule;
        }
        shape->SetCenter(link.center);
        shape->SetMaterial({link.friction, 0.f});
        auto* hinge = root.AddComponent<HingeJoint>();
        hinge->SetAnchor(link.anchor);
        hinge->SetAxis(link.axis);
        // The link model lies along +Z; the chain runs along the link's x axis.
        AddModel(root, link.model, link.color, Vector3(0.f, 90.f, 0.f), link.modelScale);
    });

    for (const BallSpec& ball : balls) {
        names.balls.push_back(ball.name);
        Templates::Register(ball.name, [ball, ballLayer, ballSensorLayer](GameObject& root) {
            root.layer = ballLayer;
            AddRigidbody(root, ball.mass, ball.drag, ball.angularDrag);
            auto* shape = root.AddComponent<SphereCollider>();
            shape->SetRadius(ball.radius);
            shape->SetMaterial({ball.friction, ball.bounciness});
            // Hung at its centre, so the ball swings without dragging its link into the ground.
            auto* hinge = root.AddComponent<HingeJoint>();
            hinge->SetAnchor(vec3::zero);
            hinge->SetAxis(vec3::up);
            // The sensor needs its own object because the layer is set per object and the sensor's
            // is chosen apart from the ball's. With the defaults it reaches 0.04 beyond the solid
            // sphere (0.24 against 0.2).
            GameObject* sensor = root.scene()->CreateGameObject("sensor", root.transform());
            sensor->layer = ballSensorLayer;
            auto* volume = sensor->AddComponent<SphereCollider>();
            volume->SetRadius(ball.triggerRadius);
            volume->SetTrigger(true);
            auto* bowler = root.AddComponent<Bowler>();
            // Bowler sits on the root but is given the child's trigger, not the solid sphere
            // beside it.
            bowler->thisCollider = volume;
            // Twice the radius scales the model by the ball's diameter: a radius of 0.2 gives 0.4.
            AddModel(root, ball.model, ball.color, vec3::zero, ball.radius * 2.f);
        });
    }

    // CarBase has to be added before the chain builder, scaler, limiter and ground detector, since
    // each of them is handed a pointer to it. Of the copied names the builder reads only the
    // link's.
    Templates::Register(
        names.car, [car, chain = chainFile.chain, names, carLayer, carSensorLayer](GameObject& root) {
            Scene* scene = root.scene();
            root.layer = carLayer;
            AddRigidbody(root, car.body.mass, car.body.drag, car.body.angularDrag);
            auto* body = root.AddComponent<BoxCollider>();
            body->SetSize(car.body.size);
            body->SetCenter(car.body.center);
            body->SetMaterial({car.body.friction, 0.f});
            // The nose is a second collider on the same root and takes the box's friction, so both
            // slide alike.
            if (car.body.nose.radius > 0.f) {
                auto* nose = root.AddComponent<SphereCollider>();
                nose->SetRadius(car.body.nose.radius);
                nose->SetCenter(car.body.nose.center);
                nose->SetMaterial({car.body.friction, 0.f});
            }

            auto* base = root.AddComponent<CarBase>();
            json_reader::CopyFields(car.drive, *base);
            base->centerOfMass = car.body.centerOfMass;
            base->modelEuler = car.model.euler;
            base->overScreenArrowTint = car.offScreenArrowColor;

            // This child carries the model's position and scale but not its rotation, which went
            // to CarBase as modelEuler. No model is attached to it here.
            GameObject* modelLocation = scene->CreateGameObject("modelLocation", root.transform());
            modelLocation->transform()->SetLocalPosition(car.model.location);
            modelLocation->transform()->SetLocalScale(Vector3(car.model.scale));
            base->modelLocation = modelLocation;

            auto* builder = root.AddComponent<ChainBuilder>();
            // The builder and the car point to each other: this is one half, and base->chain below
            // is the other.
            builder->parent = base;
            json_reader::CopyFields(chain, *builder);
            builder->linkTemplate = names.link;
            base->chain = builder;

            auto* scaler = root.AddComponent<CarScaler>();
            scaler->car = base;
            json_reader::CopyFields(car.scaler, *scaler);
            // The value comes from the chain's record, not the scaler's, and the chain builder
            // received it too, so a change in chain.json reaches both components.
            scaler->ballConnectedAnchor = chain.ballConnectedAnchor;

            auto* limiter = root.AddComponent<AngleLimiter>();
            limiter->limitedObject = base;
            json_reader::CopyFields(car.angleLimiter, *limiter);

            GameObject* sensor = scene->CreateGameObject("groundDetector", root.transform());
            sensor->layer = carSensorLayer;
            // The configured centre moves the child object; the collider's own centre is left as
            // created.
            sensor->transform()->SetLocalPosition(car.groundDetector.center);
            auto* volume = sensor->AddComponent<BoxCollider>();
            volume->SetSize(car.groundDetector.size);
            volume->SetTrigger(true);
            sensor->AddComponent<CarGroundDetector>()->parent = base;

            // A bare mounting point with nothing on it yet. Its default z of 0.5 lies 0.05 past
            // the end of the default body box (0.9 / 2 = 0.45).
            GameObject* saw = scene->CreateGameObject("CHAINSAW", root.transform());
            saw->transform()->SetLocalPosition(car.chainsawMount);

            GameObject* flag = scene->CreateGameObject("flag", root.transform());
            flag->transform()->SetLocalPosition(car.flagMount);
            flag->AddComponent<FlagDisplay>();

            GameObject* tag = scene->CreateGameObject("nameTag", root.transform());
            tag->transform()->SetLocalPosition(car.nameTag);
            auto* info = tag->AddComponent<CarInfo>();
            info->nameLabel = MakeTagLabel(*tag, car.nameTagLabel);
            // No position is set on this child; the label's offset, 0.45 up by default, is what
            // lifts it over the name.
            GameObject* danger = scene->CreateGameObject("zoneDanger", tag->transform());
            info->dangerLabel = MakeTagLabel(*danger, car.zoneDangerLabel);
        });
    return names;
}

}  // namespace td
