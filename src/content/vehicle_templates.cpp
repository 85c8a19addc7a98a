#include "content/vehicle_templates.h"

#include <memory>

#include "content/json_values.h"
#include "content/physics_settings.h"
#include "platform/render.h"
#include "vehicles/bowler.h"
#include "vehicles/car_appearance.h"
#include "vehicles/car_base.h"
#include "vehicles/car_ground_detector.h"
#include "vehicles/car_info.h"
#include "vehicles/car_scaler.h"

namespace td {

using namespace json_values;

namespace {

struct LinkSpec {
    float mass = 0.35f, drag = 0.5f, angularDrag = 1.f, radius = 0.035f, height = 0.16f, friction = 0.1f;
    float modelScale = 0.4f;
    int direction = 0, layer = 9;
    // "capsule" along the link, or "sphere" of the link's radius at `center`.
    bool sphere = false;
    Vector3 center{0.f}, anchor{-0.07f, 0.f, 0.f}, axis{0.f, 1.f, 0.f};
    std::string model = "link";
    Color color = Color::FromHex(0x8a8a8a);
};

struct BallSpec {
    std::string name, model;
    Color color = Color::FromHex(0x3c3c44);
    float mass = 1.5f, drag = 0.2f, angularDrag = 0.5f, radius = 0.2f, triggerRadius = 0.24f,
          friction = 0.15f, bounciness = 0.1f;
    int layer = 10, sensorLayer = 12;
};

struct TagLabelSpec {
    float worldHeight, minPixels, maxPixels;
    Color color;
    Vector3 offset;
};

struct CarSpec {
    float mass = 2.f, drag = 0.1f, angularDrag = 2.f, friction = 0.02f;
    Vector3 size{0.5f, 0.3f, 0.9f}, center{0.f, 0.17f, 0.f}, centerOfMass{0.f, 0.05f, 0.f};
    // A rounded nose in front of the box (radius 0 for none).
    float noseRadius = 0.f;
    Vector3 noseCenter{0.f};
    int layer = 8, sensorLayer = 11;
    Vector3 sensorSize{0.4f, 0.12f, 0.7f}, sensorCenter{0.f};
    float carPower = 20.f, carTurningPower = 200.f, carMaxSpeed = 1.5f, shootingOffset = 0.275f,
          shootingY = 0.1f, deltaShooting = 0.5f;
    Vector3 modelLocation{0.f, 0.02f, 0.f}, modelEuler{0.f};
    float modelScale = 0.9f;
    Color arrowColor = Color::FromHex(0xffffff);
    float limitX = 45.f, rotationFixSpeed = 90.f;
    float ballScalePerKill = 0.1f, baseBallScale = 1.f, maxBallScale = 1.6f, baseCarScale = 1.f,
          maxCarScale = 2.f, carScaleAgainstBallScale = 0.1f;
    Vector3 chainsawMount{0.f, 0.15f, 0.5f}, flagMount{-0.18f, 0.3f, -0.35f}, nameTag{0.f, 0.8f, 0.f};
    // Chain.
    int links = 8;
    Vector3 distance{0.f, 0.f, -0.14f}, initDistance{0.f, 0.22f, -0.52f}, endpointDistance{0.f, 0.f, -0.02f},
        eulerAngles{0.f, 90.f, 0.f}, ballConnectedAnchor{0.02f, 0.f, 0.f};
    bool rotateOdds = true;
    // The name tag's two texts: the name and, over it, the player's zone countdown.
    TagLabelSpec nameLabel{0.3f, 12.f, 22.f, Color::FromHex(0xffffff), vec3::zero};
    TagLabelSpec dangerLabel{0.6f, 20.f, 44.f, Color::FromHex(0xff4d4d), Vector3(0.f, 0.45f, 0.f)};
};

WorldLabel* MakeTagLabel(GameObject& on, const TagLabelSpec& spec, bool richText) {
    auto* label = on.AddComponent<WorldLabel>();
    label->richText = richText;
    label->worldHeight = spec.worldHeight;
    label->minPixels = spec.minPixels;
    label->maxPixels = spec.maxPixels;
    label->color = spec.color;
    label->offset = spec.offset;
    return label;
}

TagLabelSpec ReadTagLabel(const Json& doc, TagLabelSpec spec) {
    spec.worldHeight = Float(doc, "worldHeight", spec.worldHeight);
    spec.minPixels = Float(doc, "minPixels", spec.minPixels);
    spec.maxPixels = Float(doc, "maxPixels", spec.maxPixels);
    spec.color = Colour(doc, "color", spec.color);
    spec.offset = Vec3(doc, "offset", spec.offset);
    return spec;
}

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
    LinkSpec link;

    if (std::optional<Json> doc = ReadFile(dataDir + "/vehicles/car.json")) {
        const Json& body = Child(*doc, "body");
        car.mass = std::max(0.01f, Float(body, "mass", car.mass));
        car.drag = Float(body, "drag", car.drag);
        car.angularDrag = Float(body, "angularDrag", car.angularDrag);
        car.size = Vec3(body, "size", car.size);
        car.center = Vec3(body, "center", car.center);
        car.centerOfMass = Vec3(body, "centerOfMass", car.centerOfMass);
        car.friction = Float(body, "friction", car.friction);
        const Json& nose = Child(body, "nose");
        car.noseRadius = std::max(0.f, Float(nose, "radius", car.noseRadius));
        car.noseCenter = Vec3(nose, "center", car.noseCenter);
        car.layer = LayerIn(physics, String(body, "layer", "Car"), car.layer);
        const Json& sensor = Child(*doc, "groundDetector");
        car.sensorSize = Vec3(sensor, "size", car.sensorSize);
        car.sensorCenter = Vec3(sensor, "center", car.sensorCenter);
        car.sensorLayer = LayerIn(physics, String(sensor, "layer", "CarSensor"), car.sensorLayer);
        const Json& drive = Child(*doc, "drive");
        car.carPower = Float(drive, "carPower", car.carPower);
        car.carTurningPower = Float(drive, "carTurningPower", car.carTurningPower);
        car.carMaxSpeed = Float(drive, "carMaxSpeed", car.carMaxSpeed);
        car.shootingOffset = Float(drive, "shootingOffset", car.shootingOffset);
        car.shootingY = Float(drive, "shootingY", car.shootingY);
        car.deltaShooting = Float(drive, "deltaShooting", car.deltaShooting);
        const Json& model = Child(*doc, "model");
        car.modelLocation = Vec3(model, "location", car.modelLocation);
        car.modelEuler = Vec3(model, "euler", car.modelEuler);
        car.modelScale = Float(model, "scale", car.modelScale);
        const Json& limiter = Child(*doc, "angleLimiter");
        car.limitX = Float(limiter, "limitX", car.limitX);
        car.rotationFixSpeed = Float(limiter, "rotationFixSpeed", car.rotationFixSpeed);
        const Json& scaler = Child(*doc, "scaler");
        car.ballScalePerKill = Float(scaler, "ballScalePerKill", car.ballScalePerKill);
        car.baseBallScale = Float(scaler, "baseBallScale", car.baseBallScale);
        car.maxBallScale = Float(scaler, "maxBallScale", car.maxBallScale);
        car.baseCarScale = Float(scaler, "baseCarScale", car.baseCarScale);
        car.maxCarScale = Float(scaler, "maxCarScale", car.maxCarScale);
        car.carScaleAgainstBallScale =
            Float(scaler, "carScaleAgainstBallScale", car.carScaleAgainstBallScale);
        car.chainsawMount = Vec3(*doc, "chainsawMount", car.chainsawMount);
        car.flagMount = Vec3(*doc, "flagMount", car.flagMount);
        car.nameTag = Vec3(*doc, "nameTag", car.nameTag);
        car.nameLabel = ReadTagLabel(Child(*doc, "nameTagLabel"), car.nameLabel);
        car.dangerLabel = ReadTagLabel(Child(*doc, "zoneDangerLabel"), car.dangerLabel);
        car.arrowColor = Colour(*doc, "offScreenArrowColor", car.arrowColor);
    }
    if (std::optional<Json> doc = ReadFile(dataDir + "/vehicles/chain.json")) {
        car.links = std::max(1, std::min(64, Int(*doc, "links", car.links)));
        car.distance = Vec3(*doc, "distance", car.distance);
        car.initDistance = Vec3(*doc, "initDistance", car.initDistance);
        car.endpointDistance = Vec3(*doc, "endpointDistance", car.endpointDistance);
        car.eulerAngles = Vec3(*doc, "eulerAngles", car.eulerAngles);
        car.rotateOdds = Bool(*doc, "rotateOdds", car.rotateOdds);
        car.ballConnectedAnchor = Vec3(*doc, "ballConnectedAnchor", car.ballConnectedAnchor);
        const Json& l = Child(*doc, "link");
        link.mass = std::max(0.001f, Float(l, "mass", link.mass));
        link.drag = Float(l, "drag", link.drag);
        link.angularDrag = Float(l, "angularDrag", link.angularDrag);
        link.radius = Float(l, "radius", link.radius);
        link.height = Float(l, "height", link.height);
        link.sphere = String(l, "shape", "capsule") == "sphere";
        link.center = Vec3(l, "center", link.center);
        link.direction = std::max(0, std::min(2, Int(l, "direction", link.direction)));
        link.anchor = Vec3(l, "anchor", link.anchor);
        link.axis = Vec3(l, "axis", link.axis);
        link.friction = Float(l, "friction", link.friction);
        link.layer = LayerIn(physics, String(l, "layer", "Chain"), link.layer);
        link.model = String(l, "model", link.model);
        link.modelScale = Float(l, "modelScale", link.modelScale);
        link.color = Colour(l, "color", link.color);
    }

    std::vector<BallSpec> balls;
    BallSpec defaults;
    if (std::optional<Json> doc = ReadFile(dataDir + "/vehicles/balls.json")) {
        const Json& d = Child(*doc, "defaults");
        defaults.mass = std::max(0.01f, Float(d, "mass", defaults.mass));
        defaults.drag = Float(d, "drag", defaults.drag);
        defaults.angularDrag = Float(d, "angularDrag", defaults.angularDrag);
        defaults.radius = Float(d, "radius", defaults.radius);
        defaults.triggerRadius = Float(d, "triggerRadius", defaults.triggerRadius);
        defaults.friction = Float(d, "friction", defaults.friction);
        defaults.bounciness = Float(d, "bounciness", defaults.bounciness);
        defaults.layer = LayerIn(physics, String(d, "layer", "Ball"), defaults.layer);
        defaults.sensorLayer = LayerIn(physics, String(d, "sensorLayer", "BallSensor"), defaults.sensorLayer);
        if (auto it = doc->find("balls"); it != doc->end() && it->is_array())
            for (const Json& b : *it) {
                BallSpec s = defaults;
                s.name = String(b, "template", "");
                s.model = String(b, "model", "smooth");
                if (s.name.empty()) continue;
                s.color = Colour(b, "color", s.color);
                s.mass = std::max(0.01f, Float(b, "mass", s.mass));
                s.radius = Float(b, "radius", s.radius);
                s.triggerRadius = Float(b, "triggerRadius", s.triggerRadius);
                balls.push_back(s);
            }
    }
    if (balls.empty()) {
        BallSpec s = defaults;
        s.name = "ball_smooth";
        s.model = "smooth";
        balls.push_back(s);
    }

    Templates::Register(names.link, [link](GameObject& root) {
        root.layer = link.layer;
        auto* rb = root.AddComponent<Rigidbody>();
        rb->SetMass(link.mass);
        rb->SetDrag(link.drag);
        rb->SetAngularDrag(link.angularDrag);
        Collider* shape = nullptr;
        if (link.sphere) {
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
        Templates::Register(ball.name, [ball](GameObject& root) {
            root.layer = ball.layer;
            auto* rb = root.AddComponent<Rigidbody>();
            rb->SetMass(ball.mass);
            rb->SetDrag(ball.drag);
            rb->SetAngularDrag(ball.angularDrag);
            auto* shape = root.AddComponent<SphereCollider>();
            shape->SetRadius(ball.radius);
            shape->SetMaterial({ball.friction, ball.bounciness});
            // Hung at its centre, so the ball swings without dragging its link into the ground.
            auto* hinge = root.AddComponent<HingeJoint>();
            hinge->SetAnchor(vec3::zero);
            hinge->SetAxis(vec3::up);
            GameObject* sensor = root.scene()->CreateGameObject("sensor", root.transform());
            sensor->layer = ball.sensorLayer;
            auto* volume = sensor->AddComponent<SphereCollider>();
            volume->SetRadius(ball.triggerRadius);
            volume->SetTrigger(true);
            auto* bowler = root.AddComponent<Bowler>();
            bowler->thisCollider = volume;
            AddModel(root, ball.model, ball.color, vec3::zero, ball.radius * 2.f);
        });
    }

    Templates::Register(names.car, [car, names](GameObject& root) {
        Scene* scene = root.scene();
        root.layer = car.layer;
        auto* rb = root.AddComponent<Rigidbody>();
        rb->SetMass(car.mass);
        rb->SetDrag(car.drag);
        rb->SetAngularDrag(car.angularDrag);
        auto* body = root.AddComponent<BoxCollider>();
        body->SetSize(car.size);
        body->SetCenter(car.center);
        body->SetMaterial({car.friction, 0.f});
        if (car.noseRadius > 0.f) {
            auto* nose = root.AddComponent<SphereCollider>();
            nose->SetRadius(car.noseRadius);
            nose->SetCenter(car.noseCenter);
            nose->SetMaterial({car.friction, 0.f});
        }

        auto* base = root.AddComponent<CarBase>();
        base->carPower = car.carPower;
        base->carTurningPower = car.carTurningPower;
        base->carMaxSpeed = car.carMaxSpeed;
        base->shootingOffset = car.shootingOffset;
        base->shootingY = car.shootingY;
        base->deltaShooting = car.deltaShooting;
        base->centerOfMass = car.centerOfMass;
        base->modelEuler = car.modelEuler;
        base->overScreenArrowTint = car.arrowColor;

        GameObject* modelLocation = scene->CreateGameObject("modelLocation", root.transform());
        modelLocation->transform()->SetLocalPosition(car.modelLocation);
        modelLocation->transform()->SetLocalScale(Vector3(car.modelScale));
        base->modelLocation = modelLocation;

        auto* chain = root.AddComponent<ChainBuilder>();
        chain->parent = base;
        chain->links = car.links;
        chain->distance = car.distance;
        chain->initDistance = car.initDistance;
        chain->endpointDistance = car.endpointDistance;
        chain->eulerAngles = car.eulerAngles;
        chain->rotateOdds = car.rotateOdds;
        chain->ballConnectedAnchor = car.ballConnectedAnchor;
        chain->linkTemplate = names.link;
        base->chain = chain;

        auto* scaler = root.AddComponent<CarScaler>();
        scaler->car = base;
        scaler->ballScalePerKill = car.ballScalePerKill;
        scaler->baseBallScale = car.baseBallScale;
        scaler->maxBallScale = car.maxBallScale;
        scaler->baseCarScale = car.baseCarScale;
        scaler->maxCarScale = car.maxCarScale;
        scaler->carScaleAgainstBallScale = car.carScaleAgainstBallScale;
        scaler->ballConnectedAnchor = car.ballConnectedAnchor;

        auto* limiter = root.AddComponent<AngleLimiter>();
        limiter->limitedObject = base;
        limiter->limitX = car.limitX;
        limiter->rotationFixSpeed = car.rotationFixSpeed;

        GameObject* sensor = scene->CreateGameObject("groundDetector", root.transform());
        sensor->layer = car.sensorLayer;
        sensor->transform()->SetLocalPosition(car.sensorCenter);
        auto* volume = sensor->AddComponent<BoxCollider>();
        volume->SetSize(car.sensorSize);
        volume->SetTrigger(true);
        sensor->AddComponent<CarGroundDetector>()->parent = base;

        GameObject* saw = scene->CreateGameObject("CHAINSAW", root.transform());
        saw->transform()->SetLocalPosition(car.chainsawMount);

        GameObject* flag = scene->CreateGameObject("flag", root.transform());
        flag->transform()->SetLocalPosition(car.flagMount);
        flag->AddComponent<FlagDisplay>();

        GameObject* tag = scene->CreateGameObject("nameTag", root.transform());
        tag->transform()->SetLocalPosition(car.nameTag);
        auto* info = tag->AddComponent<CarInfo>();
        info->nameLabel = MakeTagLabel(*tag, car.nameLabel, false);
        GameObject* danger = scene->CreateGameObject("zoneDanger", tag->transform());
        info->dangerLabel = MakeTagLabel(*danger, car.dangerLabel, false);
    });
    return names;
}

}  // namespace td
