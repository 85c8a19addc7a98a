// Hinge chains hold together: links hung under a body do not stretch apart, nothing turns NaN, joints
// stay attached through rescaling and re-hanging.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/bullet/physics_scene.h"

namespace td {
namespace {

using testing_physics::PhysicsScene;

constexpr float kLinkLength = 0.4f;
constexpr float kLinkRadius = 0.05f;
constexpr float kLinkMass = 0.5f;
constexpr float kBallMass = 5.f;
constexpr float kCarMass = 20.f;

struct Chain {
    GameObject* car = nullptr;
    std::vector<GameObject*> links;
    GameObject* ball = nullptr;
};

// `along` is the direction the chain leaves the car in (down when it hangs, back when it lies).
GameObject* MakeLink(PhysicsScene& w, const std::string& name, const Vector3& front, const Vector3& along,
                     bool odd, Rigidbody* prev) {
    GameObject* link = w.scene->CreateGameObject(name);
    Quaternion rot = FromToRotation(vec3::up, -along);
    if (odd) rot = AngleAxis(90.f, along) * rot;
    link->transform()->SetPositionAndRotation(front + along * (kLinkLength * 0.5f), rot);
    auto* capsule = link->AddComponent<CapsuleCollider>();
    capsule->SetRadius(kLinkRadius);
    capsule->SetHeight(kLinkLength);
    link->AddComponent<Rigidbody>()->SetMass(kLinkMass);
    auto* hinge = link->AddComponent<HingeJoint>();
    hinge->SetAnchor(Vector3(0, kLinkLength * 0.5f, 0));  // the end towards the car
    hinge->SetAxis(Vector3(1, 0, 0));
    hinge->SetConnectedBody(prev);
    return link;
}

Chain BuildChain(PhysicsScene& w, const Vector3& carPos, const Vector3& attachLocal, const Vector3& along,
                 bool kinematicCar, int links = 8) {
    Chain c;
    c.car = w.Box("car", carPos, Vector3(1, 0.5f, 1), kCarMass);
    auto* carBody = c.car->GetComponent<Rigidbody>();
    carBody->SetKinematic(kinematicCar);
    Vector3 front = carPos + attachLocal;
    Rigidbody* prev = carBody;
    for (int i = 0; i < links; ++i) {
        GameObject* link = MakeLink(w, "link" + std::to_string(i), front, along, i % 2 == 1, prev);
        c.links.push_back(link);
        prev = link->GetComponent<Rigidbody>();
        front += along * kLinkLength;
    }
    // The ball hangs by its centre at the end of the last link.
    c.ball = w.Sphere("ball", front, 0.25f, kBallMass);
    auto* hinge = c.ball->AddComponent<HingeJoint>();
    hinge->SetAxis(Vector3(1, 0, 0));
    hinge->SetConnectedBody(prev);
    return c;
}

float Gap(GameObject* o) {
    auto* j = o->GetComponent<HingeJoint>();
    Rigidbody* other = j->connectedBody();
    Vector3 a = o->transform()->TransformPoint(j->anchor());
    Vector3 b = other ? other->transform()->TransformPoint(j->connectedAnchor()) : j->connectedAnchor();
    return Distance(a, b);
}

float MaxGap(const Chain& c) {
    float gap = 0.f;
    for (GameObject* l : c.links)
        gap = std::max(gap, Gap(l));
    return std::max(gap, Gap(c.ball));
}

bool AllFinite(const Chain& c) {
    std::vector<GameObject*> all = c.links;
    all.push_back(c.ball);
    all.push_back(c.car);
    for (GameObject* o : all) {
        auto* rb = o->GetComponent<Rigidbody>();
        if (!IsFinite(rb->position()) || !IsFinite(rb->rotation()) || !IsFinite(rb->velocity()) ||
            !IsFinite(rb->angularVelocity()))
            return false;
    }
    return true;
}

TEST(HingeChain, ChainUnderASwingingBodyHolds) {
    PhysicsScene w;
    Chain c = BuildChain(w, Vector3(0, 5, 0), Vector3(0, -0.25f, 0), vec3::down, true);
    EXPECT_NEAR(c.links[0]->GetComponent<HingeJoint>()->connectedAnchor().y, -0.25f, 1e-4f)
        << "the connected anchor is where the anchor sat on the car";
    float worst = 0.f;
    w.Run(50);
    worst = std::max(worst, MaxGap(c));
    EXPECT_NEAR(c.ball->transform()->position().y, 5.f - 0.25f - 8 * kLinkLength, 0.05f)
        << "it hangs straight";
    // The car swings round a circle of 2 m at 3 m/s, then stops dead.
    auto* car = c.car->GetComponent<Rigidbody>();
    for (int s = 0; s < 250; ++s) {
        float t = 0.02f * static_cast<float>(s + 1);
        float a = t * 1.5f;
        car->MovePosition(Vector3(2.f * std::sin(a), 5.f, 2.f - 2.f * std::cos(a)));
        w.Run(1);
        worst = std::max(worst, MaxGap(c));
        ASSERT_TRUE(AllFinite(c)) << "step " << s;
    }
    w.Run(100);
    worst = std::max(worst, MaxGap(c));
    ::testing::Test::RecordProperty("worst_gap_mm", std::to_string(worst * 1000.f));
    EXPECT_LT(worst, 0.03f) << "links stay within 3 cm of where they hang";
    EXPECT_TRUE(AllFinite(c));
}

// Drives like a car does: velocity along its heading, turning, dragging its chain over the ground.
struct CircleDriver : Component {
    float speed = 3.f;
    float turn = 1.2f;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        Vector3 f = transform()->forward();
        rb->SetVelocity(Vector3(f.x, 0, f.z) * speed + Vector3(0, rb->velocity().y, 0));
        rb->SetAngularVelocity(Vector3(0, turn, 0));
    }
};

TEST(HingeChain, DraggedChainHoldsAndTheCarStaysOnTheGround) {
    PhysicsScene w;
    w.Ground(50.f);
    Chain c = BuildChain(w, Vector3(0, 0.25f, 0), Vector3(0, -0.15f, -0.55f), vec3::back, false);
    c.car->AddComponent<CircleDriver>();
    float worst = 0.f;
    float lowest = 1.f;
    float farthest = 0.f;
    for (int s = 0; s < 300; ++s) {
        w.Run(1);
        farthest = std::max(farthest, Distance(c.car->transform()->position(), Vector3(0, 0.25f, 0)));
        ASSERT_TRUE(AllFinite(c)) << "step " << s;
        // The ball starts half in the ground; once it has popped out the chain is judged.
        if (s > 25) {
            worst = std::max(worst, MaxGap(c));
            lowest = std::min(lowest, c.car->transform()->position().y);
        }
    }
    ::testing::Test::RecordProperty("worst_gap_mm", std::to_string(worst * 1000.f));
    EXPECT_LT(worst, 0.03f);
    EXPECT_GT(lowest, 0.2f) << "the ball's weight does not pull the car into the ground";
    EXPECT_GT(farthest, 4.f) << "it drove round its circle of 2.5 m";
}

// Scaling the body that hangs or the body that holds moves the joint's anchor with the scale.
TEST(HingeChain, RescaledBodiesKeepTheirJointsAttached) {
    for (bool scaleHolder : {false, true}) {
        SCOPED_TRACE(scaleHolder ? "holder scaled" : "hanging body scaled");
        PhysicsScene w;
        GameObject* post = w.Box("post", Vector3(0, 3, 0), Vector3(1), 1.f);
        post->GetComponent<Rigidbody>()->SetKinematic(true);
        GameObject* bob = w.Sphere("bob", Vector3(0, 1.5f, 0), 0.25f, 2.f);
        auto* hinge = bob->AddComponent<HingeJoint>();
        hinge->SetAnchor(Vector3(0, 1, 0));  // at the post's bottom face
        hinge->SetConnectedBody(post->GetComponent<Rigidbody>());
        w.Run(10);
        EXPECT_NEAR(Distance(hinge->connectedAnchor(), Vector3(0, -0.5f, 0)), 0.f, 1e-4f);
        (scaleHolder ? post : bob)->transform()->SetLocalScale(Vector3(2.f));
        w.Run(100);
        EXPECT_LT(Gap(bob), 0.02f);
        // Hanging body doubled: its anchor is 2 m above its centre. Holder doubled: its bottom is 1 m down.
        EXPECT_NEAR(bob->transform()->position().y, scaleHolder ? 1.f : 0.5f, 0.03f);
        EXPECT_NEAR(bob->transform()->position().x, 0.f, 0.01f);
    }
}

// Like lengthening a chain: a new link goes in before the ball, and the ball is hung on it with a
// connected anchor set by hand.
TEST(HingeChain, ReHangingTheBallOnANewLinkUsesTheGivenAnchor) {
    PhysicsScene w;
    Chain c = BuildChain(w, Vector3(0, 5, 0), Vector3(0, -0.25f, 0), vec3::down, true, 3);
    w.Run(20);
    GameObject* last = c.links.back();
    Vector3 front = last->transform()->TransformPoint(Vector3(0, -kLinkLength * 0.5f, 0));
    GameObject* added = MakeLink(w, "added", front, vec3::down, false, last->GetComponent<Rigidbody>());
    c.ball->transform()->SetPosition(c.ball->transform()->position() + vec3::down * kLinkLength);
    auto* hinge = c.ball->GetComponent<HingeJoint>();
    hinge->SetAutoConfigureConnectedAnchor(false);
    hinge->SetConnectedAnchor(Vector3(0.02f, -kLinkLength * 0.5f, 0));
    hinge->SetConnectedBody(added->GetComponent<Rigidbody>());
    c.links.push_back(added);
    EXPECT_EQ(hinge->connectedAnchor(), Vector3(0.02f, -kLinkLength * 0.5f, 0));
    w.Run(100);
    EXPECT_EQ(hinge->connectedAnchor(), Vector3(0.02f, -kLinkLength * 0.5f, 0)) << "kept, not recomputed";
    EXPECT_LT(MaxGap(c), 0.03f);
    EXPECT_NEAR(c.ball->transform()->position().y, 5.f - 0.25f - 4 * kLinkLength, 0.05f);
    // Destroying the link the ball hangs on leaves the ball free rather than pinned in the air.
    Destroy(added);
    w.Run(50);
    EXPECT_LT(c.ball->transform()->position().y, 2.f);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(HingeChain, LimitsBoundTheSwing) {
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited to 30 degrees" : "free");
        PhysicsScene w;
        GameObject* bob = w.Sphere("bob", Vector3(0, 2, 0), 0.2f, 1.f);
        auto* hinge = bob->AddComponent<HingeJoint>();
        hinge->SetAnchor(Vector3(0, 1, 0));
        hinge->SetAxis(Vector3(1, 0, 0));
        hinge->SetLimits(limited, JointLimits{-30.f, 30.f});
        w.Run(1);
        bob->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, 5));
        float widest = 0.f;
        for (int s = 0; s < 100; ++s) {
            w.Run(1);
            widest = std::max(widest, Angle(bob->transform()->position() - Vector3(0, 3, 0), vec3::down));
        }
        if (limited) {
            EXPECT_LT(widest, 34.f);
            EXPECT_GT(widest, 25.f);
        } else {
            EXPECT_GT(widest, 90.f) << "a kick of 5 m/s swings a 1 m pendulum over the top";
        }
    }
}

TEST(HingeChain, ConnectedBodiesCollideOnlyWhenAsked) {
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "collision enabled" : "collision disabled");
        PhysicsSettings settings;
        settings.gravity = Vector3(0.f);
        PhysicsScene w(settings);
        GameObject* base = w.Box("base", Vector3(0, 1, 0), Vector3(1), 1.f);
        base->GetComponent<Rigidbody>()->SetKinematic(true);
        GameObject* flap = w.Box("flap", Vector3(0.8f, 1, 0.3f), Vector3(1), 1.f);  // overlaps the base
        auto* hinge = flap->AddComponent<HingeJoint>();
        hinge->SetAnchor(Vector3(-0.8f, 0, -0.3f));
        hinge->SetAxis(Vector3(0, 1, 0));
        hinge->SetEnableCollision(collide);
        hinge->SetConnectedBody(base->GetComponent<Rigidbody>());
        w.Run(50);
        float moved = Distance(flap->transform()->position(), Vector3(0.8f, 1, 0.3f));
        if (collide) {
            EXPECT_GT(moved, 0.1f) << "the overlap pushes the flap round its hinge";
        } else {
            EXPECT_LT(moved, 0.01f);
            EXPECT_LT(Gap(flap), 0.01f);
        }
    }
}

}  // namespace
}  // namespace td
