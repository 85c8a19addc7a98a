// The safe circle's guide line, supply packages falling one at a time and their edge-of-screen marker,
// where machine-gun shots leave the car, and the powerup a perk car starts a match with.
#include <gtest/gtest.h>

#include <cmath>

#include "content/models/model_library.h"
#include "economy/shop_manager.h"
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

// The body turns kinematic before the teleport so that gravity and contacts don't carry the car
// off its spot during the frames the tests run afterwards.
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

    // About 0.7 from the origin, where the circle is centred, so the car is well inside.
    Place(car, Vector3(0.5f, ground, 0.5f));
    world.Run(2);
    EXPECT_FALSE(director->visible);
    EXPECT_TRUE(line->positions.empty()) << "inside the circle no line is drawn";

    // The car goes 3 units beyond the rim on the negative z axis. The nearest rim point is then
    // simply (0, -radius), which is what the checks on the line's far end rely on.
    const float radius = KillZone::Instance->CurrentRadius();
    Place(car, Vector3(0.f, ground, -(radius + 3.f)));
    const float offsetBefore = director->offset;
    world.Run(2);
    ASSERT_TRUE(director->visible);
    ASSERT_EQ(line->positions.size(), 2u);
    // The line keeps its points in the director's local space, so they are turned into world
    // points before being compared with the car and the circle.
    const Vector3 a = director->transform()->TransformPoint(line->positions[0]);
    const Vector3 b = director->transform()->TransformPoint(line->positions[1]);
    // Read again after the two frames, because the circle may have changed size since the car was
    // placed; the older radius could miss the 1e-3 tolerance.
    const float r = KillZone::Instance->CurrentRadius();
    EXPECT_NEAR(a.z, car->transform()->position().z, 1e-3f);
    EXPECT_NEAR(a.y, ground + 0.001f, 1e-4f);
    EXPECT_NEAR(b.x, 0.f, 1e-3f);
    EXPECT_NEAR(b.z, -r, 1e-3f) << "the nearest point of the circle";
    EXPECT_LT(director->offset, offsetBefore) << "the texture scrolls along the line";
    EXPECT_FLOAT_EQ(line->material->mainTextureOffset.x, director->offset);

    // The state is set directly and the car stays outside the circle, so only the state can be
    // what empties the line.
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
    // Viewport y grows upwards but screen y grows downwards, so a package above gives -90 degrees.
    // The angle follows the package's real direction, not the clamped marker: (-1, -1) lies
    // (-1200, +600) pixels from the centre of an 800 by 400 screen, which gives 153.43 degrees,
    // while the clamped offset (-360, +190) would give about 152.2.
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

TEST(DropMarker, DrawnOnlyWhileThePackageIsOutOfView) {
    GameWorld world{{.bots = 1}};
    ASSERT_TRUE(world.Play());
    DropSpawner* spawner = DropSpawner::Current();
    ASSERT_NE(spawner, nullptr);
    // Spawned by hand, so the test need not wait for the countdown and can move the package where
    // it likes.
    GameObject* package = spawner->SpawnDrop();
    ASSERT_NE(package, nullptr);
    Drop* drop = package->GetComponent<Drop>();
    CarBase* car = world.playerCar();
    package->transform()->SetPosition(car->transform()->position() + Vector3(0.f, 3.f, 0.f));
    EXPECT_FALSE(drop->DrawMarker()) << "in view: no marker";
    package->transform()->SetPosition(car->transform()->position() + Vector3(60.f, 3.f, 0.f));
    // Emptied first so that the arrow count covers this one DrawMarker call, and again at the end
    // so that no commands are left for a later test.
    Draw2D::Clear();
    EXPECT_TRUE(drop->DrawMarker());
    int arrows = 0;
    for (const auto& c : Draw2D::Commands())
        if (c.kind == Draw2D::Command::Kind::Sprite && c.sprite == static_cast<int>(Draw2D::Sprite::Arrow))
            ++arrows;
    EXPECT_EQ(arrows, 1);
    Draw2D::Clear();
}

TEST(DropCycle, OnePackageFallsAtATimeAndTheNextCountdownStartsAtLanding) {
    GameWorld world{{.bots = 1}};
    ASSERT_TRUE(world.Play());
    DropSpawner* spawner = DropSpawner::Current();
    ASSERT_NE(spawner, nullptr);
    // Searches the scene anew at each call, so packages that appear later are counted too.
    auto packages = [] { return Scene::Active()->FindObjectsOfType<Drop>(); };
    ASSERT_GT(world.RunUntil([&] { return !packages().empty(); }, 60 * 10), 0) << "the first package falls";
    Drop* first = packages().front();
    // While the package falls, spawning is blocked and the countdown already stands at the full
    // next delay, waiting for the landing.
    EXPECT_FALSE(spawner->canSpawn);
    EXPECT_FLOAT_EQ(spawner->timeLeft, spawner->nextDelay);
    // Well past the next delay, but the package is still in the air: no second one.
    while (first->parachute.get()) {
        EXPECT_EQ(packages().size(), 1u) << "a second package never falls while the first is in the air";
        world.Run(1);
        // Ends the test if the package never lands; without this limit the loop would run forever.
        ASSERT_LT(Time::time(), 60.f);
    }
    EXPECT_TRUE(spawner->canSpawn) << "landing starts the next countdown";
    EXPECT_FLOAT_EQ(first->gravityForce, 0.f) << "it came down on the arena's ground";
    EXPECT_FALSE(first->flare.get()) << "the ground marker goes at landing";
    // The extra 0.1 s carries the run past the end of the countdown, so the result does not hang
    // on rounding in the last frame.
    world.RunSeconds(spawner->nextDelay + 0.1);
    EXPECT_EQ(packages().size(), 2u) << "a landed package stays; the next one falls";
}

TEST(DropCycle, SpawnPositionsLieOnTheArenaInsideTheCircleOrFallBackToTheLastDraw) {
    GameWorld world{{.bots = 1}};
    ASSERT_TRUE(world.Play());
    DropSpawner* spawner = DropSpawner::Current();
    ASSERT_NE(spawner, nullptr);
    KillZone* zone = KillZone::Instance;
    world.gm().timeLeft = world.gm().gameTime * 0.1f;  // late in the match: a small circle
    world.Run(1);
    const float r = zone->CurrentRadius();
    // The circle must be smaller than the range positions are drawn from; otherwise the radius
    // check below could pass without a single draw being rejected.
    ASSERT_LT(r, spawner->xzDistance);
    for (int i = 0; i < 20; ++i) {
        const Vector3 p = spawner->FindSpawnPosition();
        EXPECT_LT(p.x * p.x + p.z * p.z, r * r);
        EXPECT_FLOAT_EQ(p.y, spawner->spawnHeight);
        RaycastHit hit;
        // The ray starts at spawnHeight and stops at y = 0.85, so only something reaching at least
        // that high is hit, and it must be a map object.
        ASSERT_TRUE(Physics::Raycast(p, vec3::down, &hit, spawner->spawnHeight - 0.85f));
        EXPECT_NE(hit.gameObject()->name.find("map"), std::string::npos) << hit.gameObject()->name;
    }
    // No safe place left: the last drawn point is used, wherever it is.
    zone->endSize = 0.f;
    // With no time left and an end size of 0 the radius becomes exactly 0 after one frame. No
    // point has a squared distance below 0, so every draw fails the circle test and the fallback
    // has to answer.
    world.gm().timeLeft = 0.f;
    world.Run(1);
    ASSERT_FLOAT_EQ(zone->CurrentRadius(), 0.f);
    const Vector3 p = spawner->FindSpawnPosition();
    EXPECT_FLOAT_EQ(p.y, spawner->spawnHeight);
    // The fallback point is bound only by the range it was drawn from, so neither the circle nor
    // the ground below it is checked here.
    EXPECT_LE(std::fabs(p.x), spawner->xzDistance);
    EXPECT_LE(std::fabs(p.z), spawner->xzDistance);
}

TEST(MachineGun, AnExtraGunFiresFromAlternateSidesABasicOneFromTheCentre) {
    GameWorld world{{.bots = 1}};
    ASSERT_TRUE(world.Play());
    world.Run(2);
    CarBase* car = world.playerCar();
    // Held still so that the car's transform after the frame is the one the shot was fired from;
    // the offset is worked out from it.
    car->_rigidBody->SetKinematic(true);
    const float scale = car->transform()->localScale().x;
    auto shots = [] { return Scene::Active()->FindObjectsOfType<Bullet>(); };
    // The sideways offset of the next shot, measured along the car's turned forward axis.
    auto nextShotSide = [&]() -> float {
        car->lastDelta = car->deltaShooting;  // the next frame crosses the interval
        world.Run(1);
        for (Bullet* b : shots())
            if (b->owner.get() == car && b->initPos == b->transform()->position()) {  // not yet flown
                const Transform* t = car->transform();
                // Where a shot without any sideways shift would start. Subtracting it and
                // projecting on the -90 degree axis leaves the side offset alone: positive on that
                // side, negative on the other.
                const Vector3 centre =
                    t->position() + t->up() * car->shootingY + t->forward() * car->shootingOffset;
                const Vector3 minus90 = AngleAxis(-90.f, vec3::up) * t->forward();
                return glm::dot(b->initPos - centre, minus90);
            }
        // A fatal assertion returns void and cannot be used in a lambda that returns float. The
        // failure must be recorded here, since the 0 returned below would satisfy the check for a
        // basic gun.
        ADD_FAILURE() << "no new shot";
        return 0.f;
    };
    // A copy, so clearing isBasic further down leaves the catalogue's entry as it was for other
    // users.
    Powerup gun = *PowerupManager::Instance->GetPowerup(PowerupType::MACHINEGUN);
    car->ApplyPowerup(gun);
    EXPECT_NEAR(nextShotSide(), 0.f, 1e-3f) << "a basic gun fires from the centre";
    // The basic gun is switched off and removed before the other is applied, so the next shots
    // come from the second gun alone.
    for (auto& p : car->powerups)
        p.Deactivate();
    car->powerups.clear();
    gun.isBasic = false;
    car->ApplyPowerup(gun);
    // Fixes which side comes first. With a scale of 2 the two shots would measure +0.2 and then
    // -0.2.
    car->leftRocket = false;
    EXPECT_NEAR(nextShotSide(), scale / 10.f, 1e-3f) << "the first shot leaves on the -90 degree side";
    EXPECT_NEAR(nextShotSide(), -scale / 10.f, 1e-3f) << "the next one on the other side";
}

TEST(PerkCar, StartsEveryMatchWithItsCataloguePowerupOnlyInTheStandardEdition) {
    // The catalogue's perk cars name their powerup by its place in the powerup catalogue.
    for (const bool varnex : {false, true}) {
        GameWorld world{{.bots = 1, .varnex = varnex}};
        const auto& cars = ShopManager::Instance->shopCars;
        int perk = -1;
        // The last matching car wins. An index of 0 is passed over, so the chosen car names a
        // powerup beyond the first catalogue entry.
        for (size_t i = 0; i < cars.size(); ++i)
            if (cars[i].isPerkCar && cars[i].initialPowerupIndex > 0) perk = static_cast<int>(i);
        ASSERT_GE(perk, 0);
        if (varnex) cars[static_cast<size_t>(perk)].SetIsAvalible(true);  // an ordinary car there: bought
        world.gm().selectedCarModel = perk;
        ASSERT_TRUE(world.Play());
        // Checked after the start because an empty powerup list would prove nothing if the match
        // had begun with a different car.
        ASSERT_EQ(world.gm().selectedCarModel, perk);
        const auto& powerups = world.playerCar()->powerups;
        if (varnex) {
            EXPECT_TRUE(powerups.empty());
            continue;
        }
        const Powerup& entry =
            PowerupManager::Instance
                ->powerups[static_cast<size_t>(cars[static_cast<size_t>(perk)].initialPowerupIndex)];
        ASSERT_EQ(powerups.size(), 1u);
        EXPECT_EQ(powerups[0].Powerup(), entry.powerup);
    }
}

}  // namespace
}  // namespace td

namespace td {
namespace {

TEST(ZoneGuide, ChevronsPointAlongTheLineTowardsTheCircle) {
    // The line runs from the car (u = 0) to the circle; each chevron's tip, on the middle row, lies
    // further along u than its arms on the outer rows.
    TexturePtr t = GuideLineTexture();
    ASSERT_GT(t->width, 0);
    // Mean x of the pixels in row y that are more than half opaque, or -1 if there are none.
    // Pixels take four bytes with alpha last: in a texture 64 wide, x = 3 in row 2 has its alpha
    // at (2 * 64 + 3) * 4 + 3 = 527.
    auto meanOn = [&](int y) {
        float sum = 0.f;
        int n = 0;
        for (int x = 0; x < t->width; ++x)
            if (t->pixels[(static_cast<size_t>(y) * t->width + x) * 4 + 3] > 128) {
                sum += static_cast<float>(x);
                ++n;
            }
        return n ? sum / static_cast<float>(n) : -1.f;
    };
    const float middle = meanOn(t->height / 2), edge = meanOn(1);
    // Only the edge row needs this check: an empty middle row gives -1, which can never exceed a
    // non-negative edge by 2.
    ASSERT_GE(edge, 0.f);
    EXPECT_GT(middle, edge + 2.f);
}

}  // namespace
}  // namespace td
