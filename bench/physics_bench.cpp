// One fixed physics step of an arena full of cars, each dragging eight capsule links on hinges and a
// ball: through our layer (scene objects and components); the same world stepped by Bullet alone; and
// a bare Bullet world built with the same bodies and no game logic (the physics floor). The ratios to
// the first are the cost of our layer.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/bullet/bullet_world.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace td {
namespace {

constexpr int kLinks = 8;
constexpr float kLinkLength = 0.4f;
constexpr float kLinkRadius = 0.05f;
constexpr float kLinkMass = 0.5f;
constexpr float kBallRadius = 0.25f;
constexpr float kBallMass = 5.f;
constexpr float kCarMass = 20.f;
constexpr float kCarSpeed = 1.5f;
constexpr float kCarTurn = 1.f;
constexpr float kArenaRadius = 30.f;
constexpr int kObstacles = 24;
constexpr int kWarmUpSteps = 100;

Vector3 CarStart(int i, int cars) {
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(cars))));
    float spacing = 3.5f;
    float x = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * spacing;
    float z = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * spacing;
    return Vector3(x, 0.25f, z);
}

Vector3 ObstaclePos(int i) {
    float a = 6.2831853f * static_cast<float>(i) / kObstacles;
    return Vector3(kArenaRadius * std::cos(a), 1.f, kArenaRadius * std::sin(a));
}

// ---- our layer ---------------------------------------------------------------------------------

struct ContactCounter : Component {
    int contacts = 0;
    void OnCollisionStay(const Collision& c) override { contacts += c.contactCount(); }
};

struct GameArena {
    std::unique_ptr<Scene> scene;
    std::vector<Rigidbody*> cars;

    explicit GameArena(int count) {
        Time::Loop::Reset();
        scene = std::make_unique<Scene>("bench");
        scene->SetPhysics(CreatePhysicsWorld(PhysicsSettings()));
        GameObject* ground = scene->CreateGameObject("Ground");
        ground->layer = kGroundLayer;
        auto mesh = std::make_shared<TriangleMesh>();
        float h = kArenaRadius + 10.f;
        mesh->vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        ground->AddComponent<MeshCollider>()->SetMesh(mesh);
        for (int i = 0; i < kObstacles; ++i) {
            GameObject* o = scene->CreateGameObject("Obstacle");
            o->layer = kObstacleLayer;
            o->transform()->SetPosition(ObstaclePos(i));
            o->AddComponent<BoxCollider>()->SetSize(Vector3(2, 2, 2));
        }
        for (int i = 0; i < count; ++i)
            AddCar(CarStart(i, count));
    }

    void AddCar(const Vector3& pos) {
        GameObject* car = scene->CreateGameObject("Car");
        car->transform()->SetPosition(pos);
        car->AddComponent<BoxCollider>()->SetSize(Vector3(1, 0.5f, 1));
        auto* body = car->AddComponent<Rigidbody>();
        body->SetMass(kCarMass);
        body->SetCenterOfMass(Vector3(0, -0.1f, 0));
        car->AddComponent<ContactCounter>();
        cars.push_back(body);
        Rigidbody* prev = body;
        Vector3 front = pos + Vector3(0, -0.15f, -0.55f);
        for (int l = 0; l < kLinks; ++l) {
            GameObject* link = scene->CreateGameObject("Link");
            Quaternion rot = FromToRotation(vec3::up, vec3::forward);
            if (l % 2 == 1) rot = AngleAxis(90.f, vec3::back) * rot;
            link->transform()->SetPositionAndRotation(front + vec3::back * (kLinkLength * 0.5f), rot);
            auto* capsule = link->AddComponent<CapsuleCollider>();
            capsule->SetRadius(kLinkRadius);
            capsule->SetHeight(kLinkLength);
            auto* lb = link->AddComponent<Rigidbody>();
            lb->SetMass(kLinkMass);
            auto* hinge = link->AddComponent<HingeJoint>();
            hinge->SetAnchor(Vector3(0, kLinkLength * 0.5f, 0));
            hinge->SetConnectedBody(prev);
            prev = lb;
            front += vec3::back * kLinkLength;
        }
        GameObject* ball = scene->CreateGameObject("Ball");
        ball->transform()->SetPosition(front + Vector3(0, kBallRadius - 0.1f, 0));
        ball->AddComponent<SphereCollider>()->SetRadius(kBallRadius);
        ball->AddComponent<Rigidbody>()->SetMass(kBallMass);
        auto* hinge = ball->AddComponent<HingeJoint>();
        hinge->SetConnectedBody(prev);
        ball->AddComponent<ContactCounter>();
    }

    void Drive() {
        for (Rigidbody* rb : cars) {
            Vector3 f = rb->rotation() * vec3::forward;
            rb->SetVelocity(Vector3(f.x, 0, f.z) * kCarSpeed + Vector3(0, rb->velocity().y, 0));
            rb->SetAngularVelocity(Vector3(0, kCarTurn, 0));
        }
    }

    void Step() {
        Drive();
        scene->physics()->Step(Time::kFixedDeltaTime);
        scene->physics()->DispatchContacts();
    }

    // The same world stepped by Bullet alone: no transform sync, write-back or contact events.
    void StepBulletOnly() {
        Drive();
        auto* world = static_cast<BulletWorld*>(scene->physics());
        int n = world->settings().substeps;
        float h = Time::kFixedDeltaTime / static_cast<float>(n);
        for (int k = 0; k < n; ++k)
            world->dynamics()->stepSimulation(h, 0, h);
    }
};

// ---- bare Bullet -------------------------------------------------------------------------------

struct BareArena {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unique_ptr<btTriangleMesh> groundMesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<btRigidBody*> cars;
    PhysicsSettings settings;

    explicit BareArena(int count) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = settings.solverIterations;
        world.setForceUpdateAllAabbs(false);
        groundMesh = std::make_unique<btTriangleMesh>();
        float h = kArenaRadius + 10.f;
        groundMesh->addTriangle(btVector3(-h, 0, -h), btVector3(h, 0, h), btVector3(h, 0, -h));
        groundMesh->addTriangle(btVector3(-h, 0, -h), btVector3(-h, 0, h), btVector3(h, 0, h));
        AddStatic(new btBvhTriangleMeshShape(groundMesh.get(), true), btVector3(0, 0, 0));
        for (int i = 0; i < kObstacles; ++i) {
            Vector3 p = ObstaclePos(i);
            AddStatic(new btBoxShape(btVector3(1, 1, 1)), btVector3(p.x, p.y, p.z));
        }
        for (int i = 0; i < count; ++i)
            AddCar(CarStart(i, count));
    }

    void AddStatic(btCollisionShape* shape, const btVector3& pos) {
        shapes.emplace_back(shape);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        o->setFriction(0.6f);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }

    btRigidBody* AddBody(btCollisionShape* shape, float mass, const btTransform& pose) {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(pose);
        body->setFriction(0.6f);
        body->setDamping(0.f, 1.f - std::pow(1.f + 0.05f * 0.02f / 3.f, -150.f));
        body->setSleepingThresholds(settings.sleepLinearVelocity, settings.sleepAngularVelocity);
        btRigidBody* raw = body.get();
        world.addRigidBody(raw);
        objects.push_back(std::move(body));
        return raw;
    }

    static btTransform Frame(const btVector3& axis, const btVector3& pivot) {
        btVector3 z = axis.normalized(), x, y;
        btPlaneSpace1(z, x, y);
        btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
        return btTransform(m, pivot);
    }

    void Hinge(btRigidBody* a, btRigidBody* b, const btVector3& worldPivot) {
        // Axis along each body's own x, as the game layer makes it.
        btVector3 axisWorld = a->getWorldTransform().getBasis().getColumn(0);
        btTransform fa = Frame(a->getWorldTransform().getBasis().transpose() * axisWorld,
                               a->getWorldTransform().inverse() * worldPivot);
        btTransform world = a->getWorldTransform() * fa;
        btTransform fb = b->getWorldTransform().inverse() * world;
        auto h = std::make_unique<btHingeConstraint>(*a, *b, fa, fb, false);
        h->setParam(BT_CONSTRAINT_ERP, settings.jointErrorReduction, -1);
        this->world.addConstraint(h.get(), true);
        joints.push_back(std::move(h));
    }

    void AddCar(const Vector3& p) {
        btVector3 pos(p.x, p.y, p.z);
        auto* compound = new btCompoundShape(true, 1);
        compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.1f, 0)),
                                new btBoxShape(btVector3(0.5f, 0.25f, 0.5f)));
        shapes.emplace_back(compound->getChildShape(0));
        btRigidBody* car = AddBody(compound, kCarMass,
                                   btTransform(btQuaternion::getIdentity(), pos + btVector3(0, -0.1f, 0)));
        cars.push_back(car);
        btRigidBody* prev = car;
        btVector3 front = pos + btVector3(0, -0.15f, -0.55f);
        for (int l = 0; l < kLinks; ++l) {
            Quaternion r = FromToRotation(vec3::up, vec3::forward);
            if (l % 2 == 1) r = AngleAxis(90.f, vec3::back) * r;
            btTransform pose(btQuaternion(r.x, r.y, r.z, r.w), front + btVector3(0, 0, -kLinkLength * 0.5f));
            btRigidBody* link =
                AddBody(new btCapsuleShape(kLinkRadius, kLinkLength - 2 * kLinkRadius), kLinkMass, pose);
            Hinge(link, prev, front);
            prev = link;
            front += btVector3(0, 0, -kLinkLength);
        }
        btVector3 ballPos = front + btVector3(0, kBallRadius - 0.1f, 0);
        btRigidBody* ball = AddBody(new btSphereShape(kBallRadius), kBallMass,
                                    btTransform(btQuaternion::getIdentity(), ballPos));
        Hinge(ball, prev, ballPos);
    }

    void Step() {
        for (btRigidBody* car : cars) {
            btVector3 f = car->getWorldTransform().getBasis().getColumn(2);
            btVector3 v = car->getLinearVelocity();
            car->setLinearVelocity(btVector3(f.x(), 0, f.z()) * kCarSpeed + btVector3(0, v.y(), 0));
            car->setAngularVelocity(btVector3(0, kCarTurn, 0));
            car->activate(true);
        }
        float h = Time::kFixedDeltaTime / static_cast<float>(settings.substeps);
        for (int k = 0; k < settings.substeps; ++k)
            world.stepSimulation(h, 0, h);
    }

    ~BareArena() {
        for (auto& j : joints)
            world.removeConstraint(j.get());
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
};

void BM_StepGameLayer(benchmark::State& state) {
    int cars = static_cast<int>(state.range(0));
    GameArena arena(cars);
    for (int i = 0; i < kWarmUpSteps; ++i)
        arena.Step();
    for (auto _ : state)
        arena.Step();
    state.counters["cars"] = cars;
    int contacts = 0;
    for (ContactCounter* c : arena.scene->FindObjectsOfType<ContactCounter>())
        contacts += c->contacts;
    state.counters["contacts/step"] =
        static_cast<double>(contacts) / static_cast<double>(state.iterations() + kWarmUpSteps);
}

void BM_StepSameWorldBulletOnly(benchmark::State& state) {
    int cars = static_cast<int>(state.range(0));
    GameArena arena(cars);
    for (int i = 0; i < kWarmUpSteps; ++i)
        arena.Step();
    for (auto _ : state)
        arena.StepBulletOnly();
    state.counters["cars"] = cars;
}

void BM_StepBareBullet(benchmark::State& state) {
    int cars = static_cast<int>(state.range(0));
    BareArena arena(cars);
    for (int i = 0; i < kWarmUpSteps; ++i)
        arena.Step();
    for (auto _ : state)
        arena.Step();
    state.counters["cars"] = cars;
}

BENCHMARK(BM_StepGameLayer)->Arg(9)->Arg(33)->Arg(65)->Arg(129)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepSameWorldBulletOnly)->Arg(9)->Arg(33)->Arg(65)->Arg(129)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBareBullet)->Arg(9)->Arg(33)->Arg(65)->Arg(129)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace td
