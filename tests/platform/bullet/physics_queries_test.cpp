// Ray casts and overlap tests see the right colliders through layer masks and report where they hit.
#include <gtest/gtest.h>

#include "platform/bullet/physics_scene.h"

namespace td {
namespace {

using testing_physics::PhysicsScene;

// Ground (layer 14), a wall (13), a crate body, a trigger zone, a box on Ignore Raycast, and a car body
// whose roof is a child collider on the obstacle layer.
struct QueryScene : PhysicsScene {
    // Members are initialised in the order they are declared, after the PhysicsScene base is
    // ready, so the scene exists for each builder call here and car exists before roof is parented
    // to it. Keep that order when adding objects.
    GameObject* ground = Ground();
    // Boxes are given by centre and full size: this wall is 1 deep around z = 5, so its near face
    // is at z = 4.5, the distance the rays from z = 0 expect.
    GameObject* wall = Box("wall", Vector3(0, 1, 5), Vector3(4, 2, 1), 0.f, kObstacleLayer);
    GameObject* crate = Box("crate", Vector3(0, 0.5f, -5), Vector3(1), 1.f);
    // Spans x from 4 to 6, so a ray along +x from the origin column meets it at 4, but only when
    // triggers are asked for.
    GameObject* zone = Box("zone", Vector3(5, 1, 0), Vector3(2), 0.f);
    GameObject* hidden = Box("hidden", Vector3(-5, 1, 0), Vector3(1, 2, 1), 0.f, kIgnoreRaycastLayer);
    // The car's top is at y = 1. The roof sphere, raised by 1 from the car's centre, sits around y
    // = 1.5 and tops out at y = 2, so a ray down from y = 5 travels 3 to the roof or 4 to the car.
    GameObject* car = Box("car", Vector3(10, 0.5f, 10), Vector3(1), 5.f);
    GameObject* roof = scene->CreateGameObject("roof", car->transform());
    QueryScene() {
        zone->GetComponent<Collider>()->SetTrigger(true);
        // Colliders are filtered by the layer of their own object, not of the body they belong to,
        // so a mask can drop the roof and still see the car beneath it.
        roof->layer = kObstacleLayer;
        roof->transform()->SetLocalPosition(Vector3(0, 1, 0));
        roof->AddComponent<SphereCollider>()->SetRadius(0.5f);
    }
};

TEST(PhysicsQueries, RaycastsHonourMasksAndTriggers) {
    QueryScene q;
    // Every bit but the obstacle one, so this mask still includes the Ignore Raycast layer.
    const int notObstacles = ~(1 << kObstacleLayer);
    struct Case {
        const char* name;
        Vector3 origin, direction;
        int mask;
        bool triggers;
        float maxDistance;
        GameObject* expected;  // null: no hit
        float distance;
        Vector3 normal;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each row is one cast. "ground by name" uses a direction of length 2 and still expects 5,
    // since distances are in world units and not multiples of the direction. A zero direction must
    // come back as a miss.
    const Case cases[] = {
        {"down onto the ground",
         {0, 5, 0},
         {0, -1, 0},
         kDefaultRaycastLayers,
         false,
         inf,
         q.ground,
         5.f,
         {0, 1, 0}},
        {"too short", {0, 5, 0}, {0, -1, 0}, kDefaultRaycastLayers, false, 4.f, nullptr, 0, {}},
        {"ground by name",
         {0, 5, 0},
         {0, -2, 0},
         LayerMask::GetMask("Ground"),
         false,
         inf,
         q.ground,
         5.f,
         {0, 1, 0}},
        {"obstacles only miss the ground",
         {0, 5, 0},
         {0, -1, 0},
         LayerMask::GetMask("Obstacle"),
         false,
         inf,
         nullptr,
         0,
         {}},
        {"into the wall", {0, 1, 0}, {0, 0, 1}, kDefaultRaycastLayers, false, inf, q.wall, 4.5f, {0, 0, -1}},
        {"through the wall when masked", {0, 1, 0}, {0, 0, 1}, notObstacles, false, inf, nullptr, 0, {}},
        {"into the crate",
         {0, 0.5f, 0},
         {0, 0, -1},
         kDefaultRaycastLayers,
         false,
         inf,
         q.crate,
         4.5f,
         {0, 0, 1}},
        {"triggers are skipped", {0, 1, 0}, {1, 0, 0}, kAllLayers, false, inf, nullptr, 0, {}},
        {"unless asked for", {0, 1, 0}, {1, 0, 0}, kAllLayers, true, inf, q.zone, 4.f, {-1, 0, 0}},
        {"Ignore Raycast is skipped by default",
         {0, 1, 0},
         {-1, 0, 0},
         kDefaultRaycastLayers,
         false,
         inf,
         nullptr,
         0,
         {}},
        {"every layer sees it", {0, 1, 0}, {-1, 0, 0}, kAllLayers, false, inf, q.hidden, 4.5f, {1, 0, 0}},
        {"the car's roof",
         {10, 5, 10},
         {0, -1, 0},
         kDefaultRaycastLayers,
         false,
         inf,
         q.roof,
         3.f,
         {0, 1, 0}},
        {"the car under its roof", {10, 5, 10}, {0, -1, 0}, notObstacles, false, inf, q.car, 4.f, {0, 1, 0}},
        {"no direction", {0, 5, 0}, {0, 0, 0}, kAllLayers, false, inf, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::Raycast(c.origin, c.direction, &hit, c.maxDistance, c.mask, c.triggers);
        // Must stop the test on a mismatch: the checks below dereference c.expected, which is null
        // for the rows that expect a miss.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.gameObject(), c.expected);
        EXPECT_EQ(hit.collider, c.expected->GetComponent<Collider>());
        EXPECT_NEAR(hit.distance, c.distance, 0.01f);
        // Rebuilds the hit point from the expected distance. Rows that miss have already been
        // skipped, so the zero direction is never normalised here.
        EXPECT_NEAR(Distance(hit.point, c.origin + Normalized(c.direction) * c.distance), 0.f, 0.01f);
        EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.f, 1e-3f);
        // The roof has no body of its own, so the search climbs to the car. Its hit then names the
        // roof as gameObject but the car as rigidbody and transform; a collider without a body
        // reports its own transform.
        Rigidbody* body = c.expected->GetComponentInParent<Rigidbody>();
        EXPECT_EQ(hit.rigidbody, body);
        EXPECT_EQ(hit.transform, body ? body->transform() : c.expected->transform());
    }
}

TEST(PhysicsQueries, RaycastAllListsEveryColliderNearestFirst) {
    QueryScene q;
    // From z = -10 the crate's near face at -5.5 is 4.5 away and the wall's at 4.5 is 14.5 away,
    // both within the range of 30. At y = 0.5 the ray runs parallel to the ground and never meets
    // it.
    Ray ray{Vector3(0, 0.5f, -10), Vector3(0, 0, 1)};
    std::vector<RaycastHit> hits = Physics::RaycastAll(ray, 30.f, kAllLayers);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject(), q.crate);
    EXPECT_NEAR(hits[0].distance, 4.5f, 0.01f);
    EXPECT_EQ(hits[1].gameObject(), q.wall);
    EXPECT_NEAR(hits[1].distance, 14.5f, 0.01f);
    EXPECT_EQ(Physics::RaycastAll(ray, 30.f, ~(1 << kObstacleLayer)).size(), 1u);
}

TEST(PhysicsQueries, OverlapSphereFindsTouchingColliders) {
    QueryScene q;
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs)
            out.push_back(c->gameObject()->name);
        // Sorted so that the comparisons do not depend on the order in which the overlap reports
        // colliders.
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    // The sphere reaches down to y = -0.5, below the ground's surface, so the ground counts as
    // well as the crate around its centre.
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 0.5f, -5), 1.f)), Names({"Ground", "crate"}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(0, 0.5f, -5), 1.f, ~(1 << kGroundLayer))),
              Names({"crate"}));
    // This sphere lies wholly inside the zone and stops at y = 0.5, clear of the ground, so the
    // default query, which skips triggers, finds nothing.
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(5, 1, 0), 0.5f)), Names({}));
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(5, 1, 0), 0.5f, kAllLayers, true)), Names({"zone"}));
    // Reaches down to y = 1.9, just into the roof's top at 2 and well above the car's at 1.
    EXPECT_EQ(names(Physics::OverlapSphere(Vector3(10, 2.2f, 10), 0.3f)), Names({"roof"}));
}

TEST(PhysicsQueries, QueriesFollowBodiesAfterEachStep) {
    QueryScene q;
    auto* rb = q.crate->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vector3(0, 0, 2));  // one metre per half second, towards the wall
    // 25 steps make half a second, which carries the crate from z = -5 to -4. Its face towards the
    // origin is then at -3.5.
    q.Run(25);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0.5f, 0), Vector3(0, 0, -1), &hit));
    EXPECT_EQ(hit.gameObject(), q.crate);
    EXPECT_NEAR(hit.distance, 3.5f, 0.02f);
    // A deactivated body is out of the world for queries too.
    q.crate->SetActive(false);
    // No step runs between the switch and the cast, so leaving and rejoining the world must both
    // show in queries immediately.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0.5f, 0), Vector3(0, 0, -1), &hit));
    q.crate->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(Vector3(0, 0.5f, 0), Vector3(0, 0, -1), &hit));
}

TEST(PhysicsQueries, TransformMovesReachQueriesAtTheNextStepOrOnRequest) {
    QueryScene q;
    q.Run(1);
    q.wall->transform()->SetPosition(Vector3(0, 1, 8));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f) << "until the world hears of the move";
    // Pushes the moved transform into the physics world without a step: the near face goes from
    // 4.5 to 7.5. The later move to z = 6 relies on the step itself to do the same.
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), &hit));
    EXPECT_NEAR(hit.distance, 7.5f, 0.01f);
    q.wall->transform()->SetPosition(Vector3(0, 1, 6));
    q.Run(1);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 0), Vector3(0, 0, 1), &hit));
    EXPECT_NEAR(hit.distance, 5.5f, 0.01f);
}

TEST(PhysicsQueries, FastBodiesAreFoundWhereTheStepLeftThem) {
    PhysicsSettings settings;
    settings.gravity = Vector3(0.f);
    PhysicsScene w(settings);
    GameObject* box = w.Box("box", Vector3(0, 0, 0), Vector3(1), 1.f);
    box->GetComponent<Rigidbody>()->SetVelocity(Vector3(30, 0, 0));
    w.Run(1);  // 0.6 m in a step, 0.2 m in its last substep
    RaycastHit hit;
    // The box now covers x from 0.1 to 1.1. One substep earlier it ended at 0.9, so this ray would
    // miss if queries used that older place.
    ASSERT_TRUE(Physics::Raycast(Vector3(1.f, 5, 0), vec3::down, &hit)) << "the leading edge is at 1.1";
    EXPECT_EQ(hit.gameObject(), box);
    // x = -0.2 was under the box before the step, when it covered -0.5 to 0.5.
    EXPECT_FALSE(Physics::Raycast(Vector3(-0.2f, 5, 0), vec3::down)) << "nor is it where it was";
}

// A body the solver turns round ends its step outside the bounds the step gave it. Obstacle-only rays
// (the bots' whiskers, asked first in a frame) leave those bounds as they are; every query that can see
// the body must still find it where it is.
TEST(PhysicsQueries, ABodyThatBouncedIsFoundWhereItIsAfterObstacleRays) {
    PhysicsSettings settings;
    settings.gravity = Vector3(0.f);
    PhysicsScene w(settings);
    GameObject* wall = w.Box("wall", Vector3(-1.5f, 0, 0), Vector3(1, 4, 4), 0.f);
    wall->GetComponent<BoxCollider>()->SetMaterial({0.f, 1.f});
    // Gives the obstacle ray something to hit: the near face is at z = 2.5, 0.5 ahead of the
    // whisker's origin and within its reach of 0.7.
    w.Box("rock", Vector3(0, 0, 3), Vector3(1), 0.f, kObstacleLayer);
    GameObject* pellet = w.Box("pellet", Vector3(0, 0, 0), Vector3(0.1f), 1.f);
    pellet->GetComponent<BoxCollider>()->SetMaterial({0.f, 1.f});
    // The gap from the pellet's side at -0.05 to the wall's face at -1 is 0.95, and a step covers
    // 0.6, so the wall is met during the second step.
    pellet->GetComponent<Rigidbody>()->SetVelocity(Vector3(-30, 0, 0));
    bool bounced = false;
    for (int step = 0; step < 12; ++step) {
        w.Run(1);
        bounced = bounced || pellet->GetComponent<Rigidbody>()->velocity().x > 0.f;
        const Vector3 whisker[] = {vec3::forward};
        bool hit[1] = {};
        // Has to come before the queries that can see the pellet; the test is about what an
        // obstacle-only query leaves for them.
        Physics::RaycastFan(Vector3(0, 0, 2), whisker, 0.7f, 1 << kObstacleLayer, hit);
        ASSERT_TRUE(hit[0]);
        const float x = pellet->transform()->position().x;
        RaycastHit down;
        ASSERT_TRUE(Physics::Raycast(Vector3(x, 5, 0), vec3::down, &down)) << "step " << step << " at " << x;
        EXPECT_EQ(down.gameObject(), pellet);
        // The tiny sphere sits at the pellet's centre, far from wall and rock, so exactly one
        // collider may answer.
        EXPECT_EQ(Physics::OverlapSphere(Vector3(x, 0, 0), 0.01f).size(), 1u) << "step " << step;
    }
    // Without a bounce the loop would pass without ever reaching the case it is meant for.
    EXPECT_TRUE(bounced) << "the pellet came back off the wall";
}

// Rays that look only for obstacles, as the bots' whiskers do, with nothing moving on that layer: they
// see obstacles as they are placed, moved, added and removed, and a body that joins the layer.
TEST(PhysicsQueries, ObstacleRaysFollowTheArenaAsItChanges) {
    PhysicsScene w;
    w.Ground();
    GameObject* wall = w.Box("wall", Vector3(0, 1, 5), Vector3(4, 2, 1), 0.f, kObstacleLayer);
    GameObject* car = w.Box("car", Vector3(0, 0.5f, -3), Vector3(1), 2.f);
    const int obstacles = 1 << kObstacleLayer;
    // Returns the distance to the nearest obstacle within 20, or -1 for a miss, which no real hit
    // can produce.
    auto distance = [&](const Vector3& from, const Vector3& dir) {
        RaycastHit hit;
        return Physics::Raycast(from, dir, &hit, 20.f, obstacles) ? hit.distance : -1.f;
    };
    w.Run(2);
    EXPECT_NEAR(distance(Vector3(0, 1, 0), vec3::forward), 4.5f, 0.01f);
    EXPECT_FLOAT_EQ(distance(Vector3(0, 0.5f, 0), vec3::back), -1.f) << "the car is on another layer";
    EXPECT_EQ(Physics::RaycastAll(Ray{Vector3(0, 1, -10), vec3::forward}, 20.f, obstacles).size(), 1u);

    GameObject* rock = w.Box("rock", Vector3(0, 1, 2), Vector3(1), 0.f, kObstacleLayer);
    EXPECT_NEAR(distance(Vector3(0, 1, 0), vec3::forward), 1.5f, 0.01f) << "a new obstacle counts at once";
    rock->SetActive(false);
    EXPECT_NEAR(distance(Vector3(0, 1, 0), vec3::forward), 4.5f, 0.01f);
    // No step follows this move, so the sync below is what brings it to the queries.
    wall->transform()->SetPosition(Vector3(0, 1, 8));
    Physics::SyncTransforms();
    EXPECT_NEAR(distance(Vector3(0, 1, 0), vec3::forward), 7.5f, 0.01f);

    // A body on the obstacle layer is seen too, where the last step left it.
    car->layer = kObstacleLayer;
    car->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, -5));
    w.Run(10);
    const float z = car->transform()->position().z;
    // Uses the position the car actually reached, since contact with the ground may slow it. Its
    // near face is half a metre closer to the origin than its centre.
    EXPECT_NEAR(distance(Vector3(0, 0.5f, 0), vec3::back), -z - 0.5f, 0.02f);
    // The rock is already inactive, so nothing is left ahead on the obstacle layer.
    wall->SetActive(false);
    EXPECT_FLOAT_EQ(distance(Vector3(0, 1, 0), vec3::forward), -1.f);
}

// A car's whiskers: a fan of short rays answers as the rays would one by one, whether an obstacle is
// within reach or not, and for a mask that also sees moving bodies.
TEST(PhysicsQueries, AFanOfRaysAnswersAsEachRayWould) {
    PhysicsScene w;
    w.Ground();
    w.Box("wall", Vector3(0, 0.5f, 2), Vector3(4, 1, 0.5f), 0.f, kObstacleLayer);
    w.Box("post", Vector3(3, 0.5f, -1), Vector3(0.2f, 1, 0.2f), 0.f, kObstacleLayer);
    w.Box("crate", Vector3(-3, 0.5f, -1), Vector3(1), 2.f);
    w.Run(2);
    std::vector<Vector3> fan;
    // Eight directions, from -70 to 70 degrees in steps of 20, which fit the 16 answers below. A
    // finer fan needs a larger array.
    for (float a = -70.f; a <= 70.f; a += 20.f)
        fan.push_back(AngleAxis(a, vec3::up) * vec3::forward);
    int hitsSeen = 0, missesOnly = 0;
    // The first mask sees only the wall and post; the second adds the default layer and with it
    // the crate, a moving body.
    for (int mask : {1 << kObstacleLayer, (1 << kObstacleLayer) | (1 << kDefaultLayer)}) {
        // Steps of 0.5 and 0.25 are exact in floating point, so both ends are included: 17 by 21
        // origins for each mask. Some lie inside a box, where the fan and the single ray must
        // still agree.
        for (float x = -4.f; x <= 4.f; x += 0.5f)
            for (float z = -3.f; z <= 2.f; z += 0.25f) {
                const Vector3 origin(x, 0.3f, z);
                // Left uninitialised, so the fan has to write an answer for every ray, misses
                // included.
                bool answers[16];
                Physics::RaycastFan(origin, fan, 0.7f, mask, std::span<bool>(answers, fan.size()));
                bool any = false;
                for (size_t i = 0; i < fan.size(); ++i) {
                    const bool alone = Physics::Raycast(origin, fan[i], nullptr, 0.7f, mask);
                    EXPECT_EQ(answers[i], alone) << "from " << x << ", " << z << " ray " << i;
                    any = any || alone;
                }
                any ? ++hitsSeen : ++missesOnly;
            }
    }
    // These two counts keep the comparison from passing on a grid where every origin hits or every
    // origin misses.
    EXPECT_GT(hitsSeen, 10) << "some origins are near an obstacle";
    EXPECT_GT(missesOnly, 10) << "and some are in the open";
}

TEST(PhysicsQueries, LayerNamesComeFromTheSettings) {
    PhysicsSettings settings;
    settings.layerNames[kGroundLayer] = "Ground";
    settings.layerNames[9] = "Chain";
    PhysicsScene w(settings);
    EXPECT_EQ(LayerMask::NameToLayer("Chain"), 9);
    // An unknown name gives -1, which must not be used as a shift; GetMask below is expected to
    // leave such a name out of the mask.
    EXPECT_EQ(LayerMask::NameToLayer("Nothing"), -1);
    EXPECT_EQ(LayerMask::LayerToName(kGroundLayer), "Ground");
    // 40 is beyond the 32 layers a mask can hold and must give an empty name.
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    EXPECT_EQ(LayerMask::GetMask("Chain", "Ground", "Nothing"), (1 << 9) | (1 << kGroundLayer));
}

}  // namespace
}  // namespace td
