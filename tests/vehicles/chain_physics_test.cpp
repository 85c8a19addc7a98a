// The chain holds: a car dragging an 8-link chain and a ball drives circles for a minute of game time
// without NaN, without the chain stretching, without the car sinking into the ground; the ball trails,
// swings, and knocks a car it hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "vehicles/car_driver.h"
#include "vehicles/player_car_driver.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Laps of a circle of radius 3 around the arena centre, changing direction every five seconds: the
// car turns hard at every change and the ball swings out to the other side.
struct CircleLaps : CarDriver {
    explicit CircleLaps(CarBase* c) : CarDriver(c) {}
    CarInput GetCurrentInput() override {
        const float dir = static_cast<int>(Time::time() / 5.f) % 2 == 0 ? 1.f : -1.f;
        const Vector3 p = car->transform()->position();
        const float theta = std::atan2(p.x, p.z) + dir * 0.7f;
        const Vector3 target(3.f * std::sin(theta), p.y, 3.f * std::cos(theta));
        return PlayerCarDriver::SteerTowards(car->transform()->forward(), Normalized(target - p));
    }
};

Vector3 WorldAnchor(GameObject* g, const Vector3& local) {
    return g->transform()->TransformPoint(local);
}

// Sum of the gaps between the two sides of every joint of the chain, ball included.
float ChainGap(CarBase* car) {
    float gap = 0.f;
    for (const auto& ref : car->chain->chainObjects) {
        GameObject* g = ref.get();
        if (!g) continue;
        auto* hinge = g->GetComponent<HingeJoint>();
        Rigidbody* other = hinge ? hinge->connectedBody() : nullptr;
        if (!other) continue;
        gap += Distance(WorldAnchor(g, hinge->anchor()),
                        WorldAnchor(other->gameObject(), hinge->connectedAnchor()));
    }
    return gap;
}

float LowestCorner(CarBase* car) {
    auto* box = car->gameObject()->GetComponent<BoxCollider>();
    float lowest = 1e9f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 h = box->size() * 0.5f;
        const Vector3 corner =
            box->center() + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        lowest = std::min(lowest, car->transform()->TransformPoint(corner).y);
    }
    return lowest;
}

bool AllFinite(CarBase* car) {
    if (!IsFinite(car->transform()->position()) || !IsFinite(car->transform()->rotation())) return false;
    for (const auto& ref : car->chain->chainObjects)
        if (GameObject* g = ref.get())
            if (!IsFinite(g->transform()->position()) || !IsFinite(g->transform()->rotation())) return false;
    return true;
}

constexpr size_t kHeldSteps = 3;  // 0.06 s

float Percentile(std::vector<float> v, float p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<float>(v.size() - 1))];
}

// The worst sink the car held for `steps` steps in a row: a hard landing dips the box for a step before
// the solver lifts it, which says less about the car sinking than a sink that stays.
float WorstHeldSink(const std::vector<float>& sinks, size_t steps) {
    float worst = 0.f;
    for (size_t i = 0; i + steps <= sinks.size(); ++i)
        worst = std::max(worst, *std::min_element(sinks.begin() + static_cast<long>(i),
                                                  sinks.begin() + static_cast<long>(i + steps)));
    return worst;
}

struct DriveFigures {
    float rest = 0.f, p50 = 0.f, p99 = 0.f, worstStretch = 0.f, worstSink = 0.f, heldSink = 0.f;
    float height = 0.f, behind = 0.f, lateralSpread = 0.f, travelled = 0.f, topSpeed = 0.f;
    int links = 0;
    bool spawned = false, finite = true;
};

// A minute of laps with `extraLinks` more links than the template and `growth` on the car.
DriveFigures DriveLaps(int extraLinks, int growth) {
    VehicleWorld world;
    CarBase* car = world.Spawn(true);
    DriveFigures f;
    f.spawned = car != nullptr;
    if (!car) return f;
    TestMatch::StartMatch();
    TestMatch::AddRecord(car, true, "YOU")->phantomKills = growth;
    car->chain->InsertChain(extraLinks);
    car->driver = std::make_unique<CircleLaps>(car);
    TestMatch::gameState = GameState::Playing;

    f.links = car->chain->LinkCount();
    f.rest = static_cast<float>(f.links) * std::fabs(car->chain->distance.z) +
             std::fabs(car->chain->endpointDistance.z);
    const float ground = world.arena()->groundHeight;
    f.height = car->gameObject()->GetComponent<BoxCollider>()->size().y;
    std::vector<float> gaps, sinks;
    float lateralMin = 1e9f, lateralMax = -1e9f, behindSum = 0.f;
    int samples = 0;
    Vector3 last = car->transform()->position();
    for (int step = 0; step < 3000; ++step) {
        world.Run(1);
        f.finite = f.finite && AllFinite(car);
        if (!f.finite) return f;
        gaps.push_back(ChainGap(car));
        const Vector3 now = car->transform()->position();
        f.travelled += Distance(Vector3(now.x, 0.f, now.z), Vector3(last.x, 0.f, last.z));
        last = now;
        f.topSpeed = std::max(f.topSpeed, Magnitude(car->_rigidBody->velocity()));
        // The car's box grows with the car, so its height is judged at its current size.
        const float scale = car->transform()->localScale().x;
        sinks.push_back((ground - LowestCorner(car)) / scale);
        if (step > 250) {  // after the chain settled behind the car
            const Vector3 rel = car->bowler()->transform()->position() - car->transform()->position();
            behindSum += -glm::dot(rel, car->transform()->forward());
            const float lateral = glm::dot(rel, car->transform()->right());
            lateralMin = std::min(lateralMin, lateral);
            lateralMax = std::max(lateralMax, lateral);
            ++samples;
        }
    }
    f.p50 = Percentile(gaps, 0.5f);
    f.p99 = Percentile(gaps, 0.99f);
    f.worstStretch = Percentile(gaps, 1.f);
    f.worstSink = Percentile(sinks, 1.f);
    f.heldSink = WorstHeldSink(sinks, kHeldSteps);
    f.behind = behindSum / static_cast<float>(samples);
    f.lateralSpread = lateralMax - lateralMin;
    return f;
}

TEST(ChainPhysics, ChainHoldsWhileDrivingCirclesForAMinute) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(testing_support::DataDir()) / "physics.json"))
        << "the game's data/ is not at " << testing_support::DataDir();
    const struct {
        const char* what;
        int extraLinks, growth;
    } cases[] = {{"a fresh car: 8 links", 0, 0}, {"a grown car: 20 links and the largest ball", 12, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DriveFigures f = DriveLaps(c.extraLinks, c.growth);
        ASSERT_TRUE(f.spawned) << "no car could be made from the templates in " << testing_support::DataDir();
        ASSERT_TRUE(f.finite) << "a body read NaN";
        std::printf(
            "[chain] %d links, rest %.3f: stretch p50 %.4f p99 %.4f (%.2f %%) max %.4f; sink held %.4f (%.2f "
            "%% of %.2f), max %.4f (%.2f %%); ball behind %.3f, swings over %.3f; travelled %.1f, top speed "
            "%.3f\n",
            f.links, f.rest, f.p50, f.p99, 100.f * f.p99 / f.rest, f.worstStretch, f.heldSink,
            100.f * f.heldSink / f.height, f.height, f.worstSink, 100.f * f.worstSink / f.height, f.behind,
            f.lateralSpread, f.travelled, f.topSpeed);
        EXPECT_GT(f.travelled, 0.5f * 60.f * 1.5f) << "the car drove";
        EXPECT_LE(f.p99, 0.05f * f.rest);
        EXPECT_LE(f.heldSink, 0.02f * f.height)
            << "the car sank into the ground for " << kHeldSteps << " steps";
        // A single step may dip deeper, but never so deep that the box could pass through thin ground.
        EXPECT_LE(f.worstSink, 0.04f * f.height);
        // On laps of radius 3 a long chain cuts inside the circle, so "behind" is judged loosely.
        EXPECT_GT(f.behind, 0.3f * f.rest) << "the ball trails behind the car";
        EXPECT_GT(f.lateralSpread, 0.1f * f.rest) << "the ball swings from side to side";
    }
}

TEST(ChainPhysics, SwungBallKnocksACarItHits) {
    VehicleWorld world;
    CarBase* attacker = world.Spawn(true);
    world.Run(25);  // the chain settles behind the car
    GameObject* ball = attacker->bowler();
    ASSERT_NE(ball, nullptr);
    // A rival stands beside the ball; the ball swings into its flank at 3 units per second.
    CarBase* victim = world.Spawn(false);
    const Vector3 side = attacker->transform()->right();
    const Vector3 at = ball->transform()->position() + side * 0.8f;
    world.Place(victim, at, attacker->transform()->rotation());
    world.Run(10);
    const Vector3 before = victim->transform()->position();
    ball->GetComponent<Rigidbody>()->SetVelocity(side * 3.f);
    float fastest = 0.f;
    for (int i = 0; i < 25; ++i) {
        world.Run(1);
        fastest = std::max(fastest, Magnitude(victim->_rigidBody->velocity()));
    }
    const float pushed = glm::dot(victim->transform()->position() - before, side);
    std::printf("[knock] victim pushed %.3f sideways, fastest %.3f\n", pushed, fastest);
    EXPECT_GT(pushed, 0.02f);
    EXPECT_GT(fastest, 0.2f);
}

}  // namespace
}  // namespace td
