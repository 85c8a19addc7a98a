// The safe circle's guide line, supply packages falling one at a time and their edge-of-screen marker,
// and where machine-gun shots leave the car, in a running match.
#include <gtest/gtest.h>

#include <cmath>

#include "match/destructible.h"
#include "match/kill_zone.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "match/powerup_manager.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "scenarios/game_world.h"
#include "vehicles/bullet.h"

namespace td {
namespace {

using testing_support::GameWorld;

void Place(CarBase* car, const Vector3& at) {
    car->_rigidBody->SetKinematic(true);
    car->_rigidBody->Teleport(at, IdentityRotation());
}

TEST(ZoneGuide, LineRunsFromTheCarToTheCircleOnlyWhileOutside) {
    GameWorld world{{.bots = 1}};
    ASSERT_TRUE(world.Play());
    world.Run(2);
    ZoneDirector* director = Scene::Active()->FindObjectOfType<ZoneDirector>();
    ASSERT_NE(director, nullptr);
    LineRenderer* line = director->gameObject()->GetComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    CarBase* car = world.playerCar();
    const float ground = MapsManager::Instance->loadedMap->groundHeight;

    Place(car, Vector3(0.5f, ground, 0.5f));
    world.Run(2);
    EXPECT_FALSE(director->visible);
    EXPECT_TRUE(line->positions.empty()) << "inside the circle no line is drawn";

    const float radius = KillZone::Instance->CurrentRadius();
    Place(car, Vector3(0.f, ground, -(radius + 3.f)));
    const float offsetBefore = director->offset;
    world.Run(2);
    ASSERT_TRUE(director->visible);
    ASSERT_EQ(line->positions.size(), 2u);
    const Vector3 a = director->transform()->TransformPoint(line->positions[0]);
    const Vector3 b = director->transform()->TransformPoint(line->positions[1]);
    const float r = KillZone::Instance->CurrentRadius();
    EXPECT_NEAR(a.z, car->transform()->position().z, 1e-3f);
    EXPECT_NEAR(a.y, ground + 0.001f, 1e-4f);
    EXPECT_NEAR(b.x, 0.f, 1e-3f);
    EXPECT_NEAR(b.z, -r, 1e-3f) << "the nearest point of the circle";
    EXPECT_LT(director->offset, offsetBefore) << "the texture scrolls along the line";
    EXPECT_FLOAT_EQ(line->material->mainTextureOffset.x, director->offset);

    world.gm().state = GameState::Dead;
    world.Run(1);
    EXPECT_TRUE(line->positions.empty()) << "hidden outside Playing and Idle";
}

TEST(DropMarker, SitsOnTheScreenBorderAndPointsAtThePackage) {
    const int w = 800, h = 400;
    const float s = (w + h) / 70.f;
    struct Case {
        Vector3 viewport;
        Vector2 centre;
        float degrees;
    };
    const Case cases[] = {
        {{1.5f, 0.5f, 5.f}, {400.f + 360.f, 200.f}, 0.f},      // right: 0.9 of the half-width
        {{0.5f, 2.f, 5.f}, {400.f, 200.f - 190.f}, -90.f},     // above: 0.95 of the half-height
        {{-1.f, -1.f, 5.f}, {400.f - 360.f, 390.f}, 153.43f},  // bottom left corner
        {{0.5f, -0.5f, 5.f}, {400.f, 390.f}, 90.f},            // below
    };
    for (const Case& c : cases) {
        const Drop::Marker m = Drop::MarkerFor(c.viewport, w, h);
        EXPECT_NEAR(m.centre.x, c.centre.x, 1e-3f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_NEAR(m.centre.y, c.centre.y, 1e-3f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_NEAR(m.degrees, c.degrees, 0.01f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_FLOAT_EQ(m.halfSize, s);
    }
}

}  // namespace
}  // namespace td
