// Bodies fall, rest, teleport, rescale and obey the layer matrix as game code expects.
#include <gtest/gtest.h>

#include "platform/bullet/physics_scene.h"

namespace td {
namespace {

using testing_physics::PhysicsScene;

// Each test builds its own scene and physics world, places a few bodies, runs frames of 0.02 s and
// compares poses and velocities with values worked out by hand. Changes made between two runs,
// through the transform, the rigidbody, the layer or the static Physics calls, have to show in the
// steps that follow. A box or sphere given mass 0 gets no Rigidbody and stays put. Loose
// tolerances leave room for the solver, while tight ones check values it must carry over
// unchanged.
TEST(PhysicsWorld, BodyFallsUnderGravityAndRestsOnMeshGround) {
    PhysicsScene w;
    w.Ground();
    GameObject* box = w.Box("box", Vector3(0, 3, 0), Vector3(1), 2.f);
    auto* rb = box->GetComponent<Rigidbody>();
    w.Run(25);  // half a second of free fall: 3 - g t^2 / 2 = 1.77
    // A solver that updates velocity before position drops slightly further than the formula: 9.81
    // * 0.02 * 0.02 * (1 + 2 + ... + 25) = 1.275, which gives 1.725. The tolerance of 0.05 covers
    // that difference.
    EXPECT_NEAR(box->transform()->position().y, 1.77f, 0.05f);
    EXPECT_NEAR(rb->velocity().y, -4.9f, 0.1f);
    w.Run(125);
    // The position is the centre of a box 1 high, so resting on ground at 0 means 0.5.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->transform()->position().x, 0.f, 0.01f);
    EXPECT_LT(Magnitude(rb->velocity()), 0.05f);
    EXPECT_TRUE(IsFinite(rb->position()) && IsFinite(rb->rotation()));
    // Another 3 s without disturbance, because a body has to stay still for a while before it is
    // put to sleep.
    w.Run(150);
    EXPECT_TRUE(rb->IsSleeping()) << "a body at rest falls asleep";
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

TEST(PhysicsWorld, MovingTheTransformTeleportsTheBodyKeepingItsVelocity) {
    PhysicsScene w;
    w.Ground();
    GameObject* box = w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    auto* rb = box->GetComponent<Rigidbody>();
    // With gravity on, a single step would already lower the box by about 9.81 * 0.02 * 0.02 =
    // 0.004, more than the 1e-4 allowed for y below.
    rb->SetUseGravity(false);
    w.Run(5);
    rb->SetVelocity(Vector3(1, 0, 0));
    // Only the transform is written here, so the next step has to carry the new pose into the body
    // before it moves it. From x = 5 at 1 m/s, one step then gives 5 + 0.02 = 5.02.
    box->transform()->SetPosition(Vector3(5, 3, 0));
    w.Run(1);
    EXPECT_NEAR(rb->position().x, 5.02f, 1e-3f);
    EXPECT_NEAR(rb->position().y, 3.f, 1e-4f);
    EXPECT_NEAR(box->transform()->position().x, 5.02f, 1e-3f) << "the step writes the pose back";
    EXPECT_NEAR(rb->velocity().x, 1.f, 1e-4f);

    // Teleport moves body and transform at once.
    rb->Teleport(Vector3(-2, 1, 1), Euler(0, 90, 0));
    // No frame runs between Teleport and these checks, so the call itself must update both poses.
    EXPECT_NEAR(Distance(box->transform()->position(), Vector3(-2, 1, 1)), 0.f, 1e-5f);
    EXPECT_NEAR(Distance(rb->position(), Vector3(-2, 1, 1)), 0.f, 1e-5f);
    EXPECT_LT(Angle(box->transform()->rotation(), Euler(0, 90, 0)), 0.01f);
    w.Run(1);
    // The velocity of 1 m/s has survived the teleport too: -2 + 0.02 = -1.98.
    EXPECT_NEAR(box->transform()->position().x, -1.98f, 1e-3f);
}

TEST(PhysicsWorld, KinematicBodyFollowsMovesAndPushesOthers) {
    PhysicsScene w;
    w.Ground();
    GameObject* paddle = w.Box("paddle", Vector3(-2, 0.5f, 0), Vector3(0.5f, 1, 2), 1.f);
    auto* prb = paddle->GetComponent<Rigidbody>();
    // The paddle is built with a mass above 0 only so that it gets a Rigidbody to switch to
    // kinematic.
    prb->SetKinematic(true);
    GameObject* crate = w.Box("crate", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    w.Run(5);
    for (int i = 0; i < 100; ++i) {
        // The target is taken from the body's current position, so the moves add up only if each
        // one is completed by the step after it: 100 moves of 0.04 lead from -2 to 2.
        prb->MovePosition(prb->position() + Vector3(0.04f, 0, 0));  // 2 m/s
        w.Run(1);
    }
    EXPECT_NEAR(paddle->transform()->position().x, 2.f, 1e-3f);
    EXPECT_NEAR(paddle->transform()->position().y, 0.5f, 1e-5f) << "gravity does not move a kinematic body";
    // The paddle's front face ends at 2 + 0.25 and the crate's half width is 0.5, so a crate in
    // touch with it has its centre near 2.75. The bound of 2.5 allows for some overlap in the
    // contact.
    EXPECT_GT(crate->transform()->position().x, 2.5f) << "the crate was pushed ahead of the paddle";
}

TEST(PhysicsWorld, CentreOfMassAndForcesAtAPointTurnTheBody) {
    PhysicsScene w;
    GameObject* box = w.Box("box", Vector3(0, 5, 0), Vector3(1), 1.f);
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    // The offset is in the object's own space: with the object at y = 5 the world centre of mass
    // is 4.75. The step that follows writes the pose back, so an offset left in the conversion
    // would show up in the transform.
    rb->SetCenterOfMass(Vector3(0, -0.25f, 0));
    w.Run(1);
    EXPECT_NEAR(rb->worldCenterOfMass().y, 4.75f, 1e-4f);
    EXPECT_NEAR(box->transform()->position().y, 5.f, 1e-4f)
        << "moving the centre of mass does not move the object";
    // A push off the centre turns the body; one through it does not.
    rb->AddForceAtPosition(Vector3(0, 0, 1), rb->worldCenterOfMass(), ForceMode::Impulse);
    // Velocities are read without a step in between, so an impulse must act at once. This one has
    // no lever arm and therefore gives no spin.
    EXPECT_LT(Magnitude(rb->angularVelocity()), 1e-5f);
    // The arm (0, 1, 0) crossed with the push (0, 0, 1) gives a torque along +x, which is why the
    // spin is checked on x.
    rb->AddForceAtPosition(Vector3(0, 0, 1), rb->worldCenterOfMass() + Vector3(0, 1, 0), ForceMode::Impulse);
    EXPECT_GT(std::fabs(rb->angularVelocity().x), 0.5f);
    // The point of attack does not matter for linear motion: two impulses of 1 on 1 kg add up to 2
    // m/s.
    EXPECT_NEAR(rb->velocity().z, 2.f, 1e-4f);
}

TEST(PhysicsWorld, DragSlowsABodyEachStep) {
    PhysicsScene w;
    GameObject* box = w.Box("box", Vector3(0, 5, 0), Vector3(1), 1.f);
    auto* rb = box->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetDrag(1.f);
    rb->SetVelocity(Vector3(10, 0, 0));
    // Applying the drag in steps comes close to the exponential but does not meet it: a factor of
    // 0.98 for 50 steps gives 3.64, against 10 / e = 3.68, hence the tolerance of 0.05.
    w.Run(50);  // one second: about 10 / e
    EXPECT_NEAR(rb->velocity().x, 10.f * std::exp(-1.f), 0.05f);
}

// The layer matrix from the settings, changed at run time, and ignored collider pairs.
TEST(PhysicsWorld, LayerMatrixAndIgnoredPairsDecideWhatCollides) {
    enum class How { Collide, MatrixFromSettings, IgnoreLayersAtRunTime, IgnorePair, IgnoreThenRestorePair };
    struct Case {
        const char* name;
        How how;
        bool fallsThrough;
    };
    const Case cases[] = {
        {"everything collides", How::Collide, false},
        {"settings keep Default off Ground", How::MatrixFromSettings, true},
        {"layers ignored at run time", How::IgnoreLayersAtRunTime, true},
        {"collider pair ignored", How::IgnorePair, true},
        {"pair ignored then restored", How::IgnoreThenRestorePair, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsSettings settings;
        if (c.how == How::MatrixFromSettings) {
            // Each row is a bit mask of the layers that one layer collides with. The pair appears
            // in two rows, so both bits are cleared to keep the matrix symmetric.
            settings.collisionMatrix[kDefaultLayer] &= ~(1u << kGroundLayer);
            settings.collisionMatrix[kGroundLayer] &= ~(1u << kDefaultLayer);
        }
        // The world takes its matrix from the settings at construction, so the settings case is
        // prepared above this line, while the other cases act on colliders that already exist.
        PhysicsScene w(settings);
        GameObject* ground = w.Ground();
        GameObject* box = w.Box("box", Vector3(0, 1, 0), Vector3(1), 1.f);
        auto* bc = box->GetComponent<Collider>();
        auto* gc = ground->GetComponent<Collider>();
        if (c.how == How::IgnoreLayersAtRunTime) Physics::IgnoreLayerCollision(kDefaultLayer, kGroundLayer);
        if (c.how == How::IgnorePair || c.how == How::IgnoreThenRestorePair) Physics::IgnoreCollision(bc, gc);
        if (c.how == How::IgnoreThenRestorePair) Physics::IgnoreCollision(bc, gc, false);
        // Ignoring a pair of colliders must not show up in the layer matrix, so both pair cases
        // expect false. They also follow the run-time layer case, so its change must not reach the
        // next world.
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(kDefaultLayer, kGroundLayer),
                  c.how == How::MatrixFromSettings || c.how == How::IgnoreLayersAtRunTime);
        w.Run(50);
        float y = box->transform()->position().y;
        if (c.fallsThrough) {
            // One second of free fall from 1 ends near 1 - 4.9 = -3.9, well below the bound, while
            // a box that collides stops at 0.5.
            EXPECT_LT(y, -2.f);
        } else {
            EXPECT_NEAR(y, 0.5f, 0.02f);
        }
    }
}

TEST(PhysicsWorld, ChangingAnObjectsLayerAtRunTimeRefilters) {
    PhysicsSettings settings;
    const int ghostLayer = 9;
    // Only the pair of layer 9 and the ground is switched off. The box starts on the default layer
    // and must first rest on the ground.
    settings.collisionMatrix[ghostLayer] &= ~(1u << kGroundLayer);
    settings.collisionMatrix[kGroundLayer] &= ~(1u << ghostLayer);
    PhysicsScene w(settings);
    w.Ground();
    GameObject* box = w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    w.Run(10);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
    // Neither the collider nor the body is told about the new layer, so the world has to notice it
    // during the run and drop a contact that already exists.
    box->layer = ghostLayer;
    w.Run(30);
    // In 30 steps, 0.6 s, a free body falls about 1.77, from 0.5 to roughly -1.27.
    EXPECT_LT(box->transform()->position().y, -0.5f);
}

TEST(PhysicsWorld, RescalingABodyRescalesItsShapes) {
    PhysicsScene w;
    w.Ground();
    GameObject* ball = w.Sphere("ball", Vector3(0, 0.5f, 0), 0.5f, 1.f);
    w.Run(20);
    // Doubling the scale makes the radius 1 while the centre is still at 0.5, so the ball starts
    // half a unit deep in the ground and the solver has to lift it to 1.
    ball->transform()->SetLocalScale(Vector3(2.f));
    w.Run(60);
    EXPECT_NEAR(ball->transform()->position().y, 1.f, 0.02f) << "a ball twice as big rests twice as high";
    EXPECT_NEAR(ball->GetComponent<Collider>()->bounds().extents.x, 1.f, 1e-3f);
    RaycastHit hit;
    // The ray has to meet the top of the scaled ball at 1 + 1 = 2, which shows that queries use
    // the new shape as well.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 0), vec3::down, &hit));
    EXPECT_NEAR(hit.point.y, 2.f, 0.03f);
}

TEST(PhysicsWorld, SameInputsGiveTheSameResults) {
    // The whole scene is built and destroyed inside the lambda, so the second run can match only
    // if no state carries over from the first.
    auto run = [] {
        PhysicsScene w;
        w.Ground();
        std::vector<GameObject*> boxes;
        // The boxes are stacked with small gaps and shifted sideways, so they hit each other on
        // the way down. The result then depends on the order in which contacts are solved.
        for (int i = 0; i < 6; ++i)
            boxes.push_back(w.Box("box" + std::to_string(i), Vector3(0.3f * i, 1 + 1.1f * i, 0.1f * i),
                                  Vector3(1), 1.f + i));
        for (int s = 0; s < 120; ++s) {
            // A force lasts for one step, so it is added again before every frame.
            boxes[0]->GetComponent<Rigidbody>()->AddForce(Vector3(3, 0, 1));
            w.Run(1);
        }
        std::vector<float> out;
        for (GameObject* b : boxes) {
            Vector3 p = b->transform()->position();
            Quaternion q = b->transform()->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return out;
    };
    std::vector<float> first = run();
    std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    // The comparison is exact on purpose, since a tolerance would hide small differences that grow
    // with each contact.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "value " << i;
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(PhysicsWorld, ABodyAsleepOnSomethingThatLeavesFalls) {
    testing_physics::PhysicsScene w;
    w.Ground();
    // Mass 0 makes the shelf static. Its top is at 2 + 0.1 = 2.1, so the box at 2.6 starts just
    // touching it.
    GameObject* shelf = w.Box("shelf", Vector3(0, 2, 0), Vector3(3, 0.2f, 3), 0.f);
    GameObject* box = w.Box("box", Vector3(0, 2.6f, 0), Vector3(1), 1.f);
    w.Run(200);
    ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
    // A sleeping body is not moved by the solver, so losing its support must wake it, or it would
    // hang at 2.6. The fall of 2.1 takes about 0.65 s of the 1.2 s given.
    shelf->SetActive(false);
    w.Run(60);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(PhysicsWorld, AMoveToNotANumberIsIgnored) {
    testing_physics::PhysicsScene w;
    w.Ground();
    GameObject* box = w.Box("box", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    auto* rb = box->GetComponent<Rigidbody>();
    w.Run(5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The y of 1 beside the bad x must be refused too: the box is expected at 0.5 afterwards, and
    // five steps are too short to fall back there from 1.
    box->transform()->SetPosition(Vector3(nan, 1, 0));
    rb->SetVelocity(Vector3(nan, 0, 0));
    rb->AddForce(Vector3(0, nan, 0));
    w.Run(5);
    EXPECT_TRUE(IsFinite(rb->position()));
    EXPECT_TRUE(IsFinite(rb->velocity()));
    EXPECT_NEAR(rb->position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// A body's colliders on child objects keep their own layers: a skid on a layer that ignores the ground
// sinks through it while the body's own box lands.
TEST(PhysicsWorld, ChildCollidersOfABodyKeepTheirOwnLayers) {
    for (bool skidIgnoresGround : {false, true}) {
        SCOPED_TRACE(skidIgnoresGround ? "skid ignores the ground" : "skid collides");
        PhysicsSettings settings;
        const int skidLayer = 9;
        if (skidIgnoresGround) {
            settings.collisionMatrix[skidLayer] &= ~(1u << kGroundLayer);
            settings.collisionMatrix[kGroundLayer] &= ~(1u << skidLayer);
        }
        testing_physics::PhysicsScene w(settings);
        w.Ground();
        GameObject* car = w.Box("car", Vector3(0, 2, 0), Vector3(1), 1.f);
        // The skid has a collider but no Rigidbody, so it becomes a shape of the car's body. Its
        // underside is 0.75 + 0.25 = 1 below the car's centre, against 0.5 for the car's own box.
        GameObject* skid = w.scene->CreateGameObject("skid", car->transform());
        skid->layer = skidLayer;
        skid->transform()->SetLocalPosition(Vector3(0, -0.75f, 0));
        skid->AddComponent<BoxCollider>()->SetSize(Vector3(0.5f));
        w.Run(100);
        EXPECT_EQ(skid->GetComponent<Collider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());
        // When the skid collides it carries the car at 1.0. When it ignores the ground, the car
        // lands on its own box at 0.5.
        EXPECT_NEAR(car->transform()->position().y, skidIgnoresGround ? 0.5f : 1.0f, 0.03f);
        EXPECT_NEAR(skid->transform()->position().y, car->transform()->position().y - 0.75f, 1e-3f)
            << "the child moves with its body";
    }
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(PhysicsWorld, ForceModesChangeVelocityAsTheirNamesSay) {
    struct Case {
        ForceMode mode;
        float linear;  // speed after one step from a push of 10 on a 2 kg body
    };
    // Force and Impulse are divided by the mass, the other two are not. Force and Acceleration are
    // also multiplied by the step of 0.02 s: 10 / 2 * 0.02 = 0.1 and 10 * 0.02 = 0.2.
    const Case cases[] = {
        {ForceMode::Force, 10.f / 2.f * 0.02f},
        {ForceMode::Acceleration, 10.f * 0.02f},
        {ForceMode::Impulse, 10.f / 2.f},
        {ForceMode::VelocityChange, 10.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        testing_physics::PhysicsScene w;
        GameObject* box = w.Box("box", Vector3(0, 5, 0), Vector3(1), 2.f);
        auto* rb = box->GetComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddForce(Vector3(10, 0, 0), c.mode);
        rb->AddTorque(Vector3(0, 10, 0), c.mode);
        w.Run(1);
        // The tolerance is absolute up to a speed of 1 and relative above it, so one expression
        // suits both 0.1 and 10.
        EXPECT_NEAR(rb->velocity().x, c.linear, 1e-3f * std::max(1.f, c.linear));
        EXPECT_GT(rb->angularVelocity().y, 0.f);
        Vector3 w1 = rb->angularVelocity();
        // Nothing is pushed before this second step, so a force or torque that was not cleared
        // would double the speed.
        w.Run(1);
        EXPECT_NEAR(rb->velocity().x, c.linear, 1e-3f * std::max(1.f, c.linear)) << "a force lasts one step";
        EXPECT_NEAR(rb->angularVelocity().y, w1.y, 1e-3f * std::max(1.f, w1.y));
    }
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(PhysicsWorld, ComponentsOutliveAReplacedWorldSafely) {
    testing_physics::PhysicsScene w;
    w.Ground();
    GameObject* a = w.Box("a", Vector3(0, 0.5f, 0), Vector3(1), 1.f);
    GameObject* b = w.Box("b", Vector3(0, 1.5f, 0), Vector3(1), 1.f);
    auto* hinge = b->AddComponent<HingeJoint>();
    hinge->SetConnectedBody(a->GetComponent<Rigidbody>());
    w.Run(5);
    // The world is swapped while two bodies, their colliders and a joint between them are in use,
    // so none of these components may go on using what belonged to the old world.
    w.scene->SetPhysics(CreatePhysicsWorld(PhysicsSettings()));
    w.Run(5);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 5, 0), vec3::down)) << "the new world starts empty";
    // Colliders do not move to the new world by themselves. Switching the object off and on makes
    // b leave and join again.
    b->SetActive(false);
    b->SetActive(true);
    // The destroyed object is the one b's hinge is connected to. It goes at the end of the frame
    // run below, so this also covers a joint that loses its partner.
    Destroy(a);
    w.Run(1);
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 5, 0), vec3::down))
        << "b joined the new world when enabled again";
}

}  // namespace
}  // namespace td
