#pragma once
// A scene with a physics world on the virtual clock, and builders for the bodies the tests drop in it.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace td::testing_physics {

struct PhysicsScene {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;

    explicit PhysicsScene(const PhysicsSettings& settings = PhysicsSettings()) {
        Time::Loop::Reset();
        scene = std::make_unique<Scene>("physics");
        scene->SetPhysics(CreatePhysicsWorld(settings));
        engine = std::make_unique<Engine>(*scene);
    }

    // Fixed steps of 0.02 s, one per frame.
    void Run(int steps) { engine->RunVirtual(steps, Time::kFixedDeltaTime); }

    // A flat square of two triangles at height y, on the ground layer.
    GameObject* Ground(float half = 20.f, float y = 0.f) {
        GameObject* go = scene->CreateGameObject("Ground");
        go->layer = kGroundLayer;
        go->transform()->SetPosition(Vector3(0.f, y, 0.f));
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        go->AddComponent<MeshCollider>()->SetMesh(mesh);
        return go;
    }

    // A box; mass 0 makes it static.
    GameObject* Box(const std::string& name, const Vector3& position, const Vector3& size, float mass,
                    int layer = kDefaultLayer) {
        GameObject* go = scene->CreateGameObject(name);
        go->layer = layer;
        go->transform()->SetPosition(position);
        go->AddComponent<BoxCollider>()->SetSize(size);
        if (mass > 0.f) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }

    GameObject* Sphere(const std::string& name, const Vector3& position, float radius, float mass,
                       int layer = kDefaultLayer) {
        GameObject* go = scene->CreateGameObject(name);
        go->layer = layer;
        go->transform()->SetPosition(position);
        go->AddComponent<SphereCollider>()->SetRadius(radius);
        if (mass > 0.f) go->AddComponent<Rigidbody>()->SetMass(mass);
        return go;
    }
};

// Records the physics events an object hears, one line each ("enter crate", "trigger-exit zone").
struct EventLog : Component {
    std::vector<std::string> lines;
    Collision lastEnter;
    Collision lastExit;

    static std::string NameOf(const Collider* c) {
        return c && c->gameObject() ? c->gameObject()->name : std::string("?");
    }
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("enter " + NameOf(c.collider));
        lastEnter = c;
    }
    void OnCollisionStay(const Collision& c) override { lines.push_back("stay " + NameOf(c.collider)); }
    void OnCollisionExit(const Collision& c) override {
        lines.push_back("exit " + NameOf(c.collider));
        lastExit = c;
    }
    void OnTriggerEnter(Collider* other) override { lines.push_back("trigger-enter " + NameOf(other)); }
    void OnTriggerStay(Collider* other) override { lines.push_back("trigger-stay " + NameOf(other)); }
    void OnTriggerExit(Collider* other) override { lines.push_back("trigger-exit " + NameOf(other)); }

    // The lines about one other object, with runs of stays folded into one ("enter a", "stay a", "exit a").
    std::vector<std::string> About(const std::string& other) const {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            if (l.size() < other.size() + 1 || l.compare(l.size() - other.size(), other.size(), other) != 0 ||
                l[l.size() - other.size() - 1] != ' ')
                continue;
            if (!out.empty() && out.back() == l && l.find("stay") != std::string::npos) continue;
            out.push_back(l);
        }
        return out;
    }
};

}  // namespace td::testing_physics
