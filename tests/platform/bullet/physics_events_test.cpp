// Contact and trigger events reach both objects after the step, in enter/stay/exit order, and the exits
// owed are sent when an object is deactivated or destroyed, even from inside the callbacks.
#include <gtest/gtest.h>

#include "platform/bullet/physics_scene.h"

namespace td {
namespace {

using testing_physics::EventLog;
using testing_physics::PhysicsScene;
using Lines = std::vector<std::string>;

TEST(PhysicsEvents, ContactEntersStaysAndExitsOnBothBodies) {
    PhysicsScene w;
    w.Ground();
    GameObject* lower = w.Box("lower", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    GameObject* upper = w.Box("upper", Vector3(0, 2.5f, 0), Vector3(1), 1.f);
    auto* lowerLog = lower->AddComponent<EventLog>();
    auto* upperLog = upper->AddComponent<EventLog>();
    w.engine->RunVirtualUntil([&] { return !upperLog->About("lower").empty(); }, 200, Time::kFixedDeltaTime);
    ASSERT_EQ(upperLog->About("lower"), Lines({"enter lower"}));
    EXPECT_EQ(lowerLog->About("upper"), Lines({"enter upper"})) << "both sides hear of it in the same step";

    const Collision& hit = upperLog->lastEnter;
    EXPECT_EQ(hit.collider, lower->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, lower->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.gameObject, lower);
    EXPECT_EQ(hit.transform, lower->transform());
    EXPECT_GT(hit.relativeVelocity.y, 4.f) << "the lower box comes up at the falling one at impact speed";
    EXPECT_GT(hit.impulse.y, 0.f) << "the falling box is pushed up";
    ASSERT_GT(hit.contactCount(), 0);
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.f, 0.01f) << "the normal points from the other box to this one";
    EXPECT_NEAR(hit.GetContact(0).point.y, 1.f, 0.05f);
    EXPECT_EQ(hit.GetContact(0).thisCollider, upper->GetComponent<Collider>());
    EXPECT_EQ(hit.GetContact(0).otherCollider, lower->GetComponent<Collider>());
    EXPECT_NEAR(lowerLog->lastEnter.GetContact(0).normal.y, -1.f, 0.01f);
    EXPECT_LT(lowerLog->lastEnter.relativeVelocity.y, -4.f);

    w.Run(10);
    EXPECT_EQ(upperLog->About("lower"), Lines({"enter lower", "stay lower"}));
    upper->GetComponent<Rigidbody>()->Teleport(Vector3(5, 0.5f, 0), IdentityRotation());
    w.Run(3);
    EXPECT_EQ(upperLog->About("lower"), Lines({"enter lower", "stay lower", "exit lower"}));
    EXPECT_EQ(lowerLog->About("upper"), Lines({"enter upper", "stay upper", "exit upper"}));
    EXPECT_EQ(upperLog->lastExit.gameObject, lower);
    EXPECT_EQ(upperLog->About("Ground"), Lines({"enter Ground", "stay Ground"})) << "it landed beside";
}

// What a box resting on the ground hears each step: the contact's impulse carries its weight, m g dt,
// step after step (nothing of an earlier step is carried along), in both substep settings.
TEST(PhysicsEvents, ARestingContactCarriesTheWeightOfOneStep) {
    struct ImpulseLog : Component {
        std::vector<float> lifts;
        void OnCollisionStay(const Collision& c) override { lifts.push_back(c.impulse.y); }
    };
    for (int substeps : {2, 3}) {
        SCOPED_TRACE(substeps);
        PhysicsSettings settings;
        settings.substeps = substeps;
        PhysicsScene w(settings);
        w.Ground();
        GameObject* box = w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 2.f);
        auto* log = box->AddComponent<ImpulseLog>();
        w.Run(60);
        ASSERT_GE(log->lifts.size(), 40u);
        const float weight = 2.f * 9.81f * Time::kFixedDeltaTime;
        for (size_t i = log->lifts.size() - 20; i < log->lifts.size(); ++i)
            EXPECT_NEAR(log->lifts[i], weight, 0.1f * weight) << "step " << i;
    }
}

// Stays go only to components that define the hook: one added while the contact lasts hears them from
// the next step, with the contact's points and impulse, although nothing on the object listened before
// (a pair of bare bodies and colliders is tracked without its details).
TEST(PhysicsEvents, AListenerAddedDuringAContactHearsItsStays) {
    struct StayDetails : Component {
        int points = -1;
        float lift = 0.f;
        void OnCollisionStay(const Collision& c) override {
            points = c.contactCount();
            lift = c.impulse.y;
        }
    };
    PhysicsScene w;
    w.Ground();
    GameObject* box = w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 2.f);
    w.Run(5);
    auto* log = box->AddComponent<EventLog>();
    auto* details = box->AddComponent<StayDetails>();
    w.Run(3);
    EXPECT_EQ(log->About("Ground"), Lines({"stay Ground"}));
    EXPECT_GT(details->points, 0);
    EXPECT_NEAR(details->lift, 2.f * 9.81f * Time::kFixedDeltaTime, 0.05f);
}

// Two boxes land in the same step. The first one heard makes the other kinematic and casts a ray, which
// rebuilds that body and drops its contacts from the physics world before its own enter goes out: the
// enter still carries the points and the push of the landing, the same as when nothing happens first.
TEST(PhysicsEvents, AContactKeepsItsPointsWhenAnEarlierCallbackRebuildsItsBody) {
    struct Freezer : Component {
        Ref<Rigidbody> other;
        void OnCollisionEnter(const Collision&) override {
            if (Rigidbody* rb = other.get()) rb->SetKinematic(true);
            Physics::Raycast(Vector3(0, 5, 0), Vector3(0, -1, 0));
        }
    };
    Collision landed[2];
    for (int freeze = 0; freeze < 2; ++freeze) {
        PhysicsScene w;
        w.Ground();
        GameObject* first = w.Box("first", Vector3(-2, 0.7f, 0), Vector3(1), 1.f);
        GameObject* second = w.Box("second", Vector3(2, 0.7f, 0), Vector3(1), 1.f);
        if (freeze) first->AddComponent<Freezer>()->other = second->GetComponent<Rigidbody>();
        auto* log = second->AddComponent<EventLog>();
        w.Run(30);
        ASSERT_FALSE(log->lines.empty());
        ASSERT_EQ(log->lines.front(), "enter Ground");
        landed[freeze] = log->lastEnter;
        EXPECT_EQ(second->GetComponent<Rigidbody>()->isKinematic(), freeze == 1);
    }
    ASSERT_GE(landed[0].contactCount(), 1);
    ASSERT_EQ(landed[1].contactCount(), landed[0].contactCount());
    EXPECT_GT(landed[1].impulse.y, 0.f);
    EXPECT_EQ(landed[1].impulse, landed[0].impulse);
    for (int i = 0; i < landed[0].contactCount(); ++i) {
        const ContactPoint& a = landed[0].GetContact(i);
        const ContactPoint& b = landed[1].GetContact(i);
        EXPECT_EQ(b.point, a.point) << i;
        EXPECT_EQ(b.normal, a.normal) << i;
        EXPECT_EQ(b.separation, a.separation) << i;
        EXPECT_NEAR(b.point.x, 2.f, 0.51f) << "under the second box";
    }
}

// A box resting on another: deactivating or destroying the top one sends the exit to the other at once;
// reactivating brings the contact back.
TEST(PhysicsEvents, DeactivatingOrDestroyingSendsTheExitsOwed) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "deactivate");
        PhysicsScene w;
        w.Ground();
        GameObject* lower = w.Box("lower", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
        GameObject* upper = w.Box("upper", Vector3(0, 1.5f, 0), Vector3(1), 1.f);
        auto* log = lower->AddComponent<EventLog>();
        w.Run(10);
        ASSERT_EQ(log->About("upper"), Lines({"enter upper", "stay upper"}));
        if (destroy) {
            Destroy(upper);
            w.Run(1);  // the object goes at the end of this frame
        } else {
            upper->SetActive(false);
            EXPECT_EQ(log->lines.back(), "exit upper") << "sent while the object leaves";
        }
        EXPECT_EQ(log->About("upper"), Lines({"enter upper", "stay upper", "exit upper"}));
        size_t before = log->lines.size();
        w.Run(5);
        for (size_t i = before; i < log->lines.size(); ++i)
            EXPECT_EQ(log->lines[i].find("upper"), std::string::npos);
        EXPECT_NEAR(lower->transform()->position().y, 0.5f, 0.02f);
        if (!destroy) {
            EXPECT_NEAR(upper->transform()->position().y, 1.5f, 0.02f)
                << "an inactive body stays where it was";
            upper->SetActive(true);
            w.Run(2);
            EXPECT_EQ(log->About("upper"),
                      Lines({"enter upper", "stay upper", "exit upper", "enter upper", "stay upper"}));
        }
    }
}

TEST(PhysicsEvents, TriggerEntersAndExitsForBothSides) {
    PhysicsScene w;
    GameObject* zone = w.Box("zone", Vector3(0, 0, 0), Vector3(2), 0.f);
    zone->GetComponent<Collider>()->SetTrigger(true);
    auto* zoneLog = zone->AddComponent<EventLog>();
    GameObject* ball = w.Sphere("ball", Vector3(-4, 0, 0), 0.5f, 1.f);
    // A larger sensor on a child object is part of the ball's body.
    GameObject* sensor = w.scene->CreateGameObject("sensor", ball->transform());
    auto* sensorCollider = sensor->AddComponent<SphereCollider>();
    sensorCollider->SetRadius(1.f);
    sensorCollider->SetTrigger(true);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vector3(4, 0, 0));
    auto* ballLog = ball->AddComponent<EventLog>();
    w.Run(5);
    EXPECT_EQ(sensorCollider->attachedRigidbody(), rb);
    w.Run(95);  // the ball crosses the zone and leaves it
    EXPECT_NEAR(ball->transform()->position().x, 4.f, 1e-3f) << "a trigger does not slow bodies";
    EXPECT_EQ(zoneLog->About("ball"),
              Lines({"trigger-enter ball", "trigger-stay ball", "trigger-exit ball"}));
    EXPECT_EQ(zoneLog->About("sensor"),
              Lines({"trigger-enter sensor", "trigger-stay sensor", "trigger-exit sensor"}));
    // The sensor enters first (it is larger) and leaves last.
    auto at = [&](const std::string& l) {
        return std::find(zoneLog->lines.begin(), zoneLog->lines.end(), l) - zoneLog->lines.begin();
    };
    EXPECT_LT(at("trigger-enter sensor"), at("trigger-enter ball"));
    EXPECT_GT(at("trigger-exit sensor"), at("trigger-exit ball"));
    // The body's object hears of both of its colliders; the child sensor was never a contact.
    EXPECT_EQ(ballLog->About("zone"),
              Lines({"trigger-enter zone", "trigger-stay zone", "trigger-enter zone", "trigger-stay zone",
                     "trigger-exit zone", "trigger-stay zone", "trigger-exit zone"}));
}

// The ball's rule: a trigger callback deactivates the car that entered, or destroys it at once.
struct Smasher : Component {
    bool immediate = false;
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider* other) override {
        heard.push_back("enter " + other->gameObject()->name);
        GameObject* victim =
            other->attachedRigidbody() ? other->attachedRigidbody()->gameObject() : other->gameObject();
        if (immediate)
            DestroyImmediate(victim);
        else
            victim->SetActive(false);
    }
    void OnTriggerExit(Collider* other) override {
        heard.push_back("exit " + (other ? other->gameObject()->name : std::string("gone")));
    }
};

struct Bomb : Component {
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject && c.gameObject->name != "Ground") DestroyImmediate(c.gameObject);
        Destroy(gameObject());
    }
};

TEST(PhysicsEvents, CallbacksMayDeactivateOrDestroyObjects) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "destroy at once" : "deactivate");
        PhysicsScene w;
        w.Ground();
        GameObject* zone = w.Box("zone", Vector3(0, 0.5f, 0), Vector3(2, 1, 2), 0.f);
        zone->GetComponent<Collider>()->SetTrigger(true);
        auto* smasher = zone->AddComponent<Smasher>();
        smasher->immediate = immediate;
        std::vector<GameObject*> cars;
        for (int i = 0; i < 3; ++i) {
            GameObject* car = w.Box("car" + std::to_string(i), Vector3(0.4f * i - 0.4f, 3 + 0.01f * i, 0),
                                    Vector3(0.3f), 1.f);
            w.scene->CreateGameObject("wheel", car->transform())
                ->AddComponent<SphereCollider>()
                ->SetRadius(0.1f);
            cars.push_back(car);
        }
        w.Run(60);
        // Each car's box and wheel enter together; the first one heard deactivates the car, whose other
        // collider then never counts.
        ASSERT_EQ(smasher->heard.size(), 6u);
        for (size_t i = 0; i < smasher->heard.size(); i += 2) {
            EXPECT_EQ(smasher->heard[i].substr(0, 6), "enter ");
            EXPECT_EQ(smasher->heard[i + 1].substr(0, 5), "exit ");
            EXPECT_EQ(smasher->heard[i].substr(6), smasher->heard[i + 1].substr(5));
        }
        if (!immediate) {
            for (GameObject* car : cars)
                EXPECT_FALSE(car->activeSelf());
        }
    }
    // A contact callback destroys the other body at once and itself at the end of the frame.
    PhysicsScene w;
    w.Ground();
    GameObject* target = w.Box("target", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    target->AddComponent<EventLog>();
    GameObject* bomb = w.Box("bomb", Vector3(0, 3, 0), Vector3(0.5f), 1.f);
    bomb->AddComponent<Bomb>();
    Ref<GameObject> bombRef(bomb), targetRef(target);
    w.Run(60);
    EXPECT_FALSE(targetRef);
    EXPECT_FALSE(bombRef);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

std::vector<std::string> gExits;

struct ExitRecorder : Component {
    void OnCollisionExit(const Collision& c) override { gExits.push_back(name()); }
};

TEST(PhysicsEvents, TearingTheSceneDownSendsNoExits) {
    gExits.clear();
    {
        PhysicsScene w;
        w.Ground()->AddComponent<ExitRecorder>();
        w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 1.f)->AddComponent<ExitRecorder>();
        w.Run(5);
        Scene::RegisterBuilder("empty physics test scene", [](Scene&) {});
        w.scene->LoadSceneNow("empty physics test scene");
        EXPECT_TRUE(gExits.empty());
        w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 1.f)->AddComponent<ExitRecorder>();
        w.Ground()->AddComponent<ExitRecorder>();
        w.Run(5);
    }
    EXPECT_TRUE(gExits.empty());
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// The first side to hear of a contact removes the other. Every receiver hears a whole story: those
// told of the enter are told of the exit; those after the remover, and the other side, hear neither.
struct Vanisher : Component {
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject && c.gameObject->name == "victim") c.gameObject->SetActive(false);
    }
};

TEST(PhysicsEvents, NoExitWithoutAnEnter) {
    PhysicsScene w;
    w.Ground();
    // The first collider made is side a of the pair, so the hunter hears the enter first.
    GameObject* hunter = w.Box("hunter", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    auto* early = hunter->AddComponent<EventLog>();
    hunter->AddComponent<Vanisher>();
    auto* late = hunter->AddComponent<EventLog>();
    GameObject* victim = w.Box("victim", Vector3(0, 2, 0), Vector3(1), 1.f);
    auto* victimLog = victim->AddComponent<EventLog>();
    w.Run(60);
    EXPECT_FALSE(victim->activeSelf());
    EXPECT_EQ(early->About("victim"), Lines({"enter victim", "exit victim"}));
    EXPECT_TRUE(late->About("victim").empty());
    EXPECT_TRUE(victimLog->About("hunter").empty());
    EXPECT_EQ(late->About("Ground"), Lines({"enter Ground", "stay Ground"})) << "other contacts go on";
}

}  // namespace
}  // namespace td
