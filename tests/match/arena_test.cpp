// Arenas: the spawn-point rotation, the catalogue's first-launch state, loading arenas from data, and
// the two spawners.
#include <gtest/gtest.h>

#include <set>

#include "foundation/data.h"
#include "match/area_objects_spawner.h"
#include "match/line_objects_spawner.h"
#include "platform/headless/memory_preferences.h"
#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Takes are checked through the list itself: a point that is handed out moves to the back, so
// after each spawn back() names the point just used. Four points and three cars leave D for the
// first respawn, after which the order is A, B, C, D again.
TEST(SpawnPoints, ThreeSpawnsTakeABCThenTheRespawnTakesDThenA) {
    VehicleWorld world("");
    GameObject* arena = world.scene->CreateGameObject("arena");
    auto* loaded = arena->AddComponent<LoadedMapObject>();
    std::vector<GameObject*> points;
    for (const char* name : {"A", "B", "C", "D"}) {
        points.push_back(world.scene->CreateGameObject(name, arena->transform()));
        // The order of insertion is the order of the rotation, so A has to go in first for the
        // expected names below to hold.
        loaded->spawnPoints.emplace_back(points.back());
    }
    // D alone gets a pose of its own, because it is the point whose placement is checked. Its
    // height of 7 differs from the ground height of 1.5, so the test can tell which of the two the
    // car ends up with.
    points[3]->transform()->SetPosition(Vector3(4.f, 7.f, -2.f));
    points[3]->transform()->SetRotation(AngleAxis(90.f, vec3::up));
    loaded->groundHeight = 1.5f;
    // The arena is built by hand instead of through LoadMap, so it has to be made the loaded one
    // before the first SpawnCar asks for a point.
    world.maps->loadedMap = loaded;
    loaded->playerSpawnPoint = world.scene->CreateGameObject("home", arena->transform());

    std::vector<std::string> taken;
    CarBase* cars[3];
    for (CarBase*& c : cars) {
        c = world.cars->SpawnCar(false);
        taken.push_back(loaded->spawnPoints.back()->name);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"A", "B", "C"}));
    // The fourth take of the rotation: the list stands at D, A, B, C, so the car goes to D and D
    // moves to the back.
    cars[0]->Respawn(false);
    EXPECT_EQ(loaded->spawnPoints.back()->name, "D");
    const Vector3 p = cars[0]->transform()->position();
    EXPECT_NEAR(p.x, 4.f, 1e-4f);
    EXPECT_NEAR(p.y, 1.5f, 1e-4f) << "the point's height is replaced by the ground height";
    EXPECT_NEAR(p.z, -2.f, 1e-4f);
    EXPECT_NEAR(Angle(cars[0]->transform()->rotation(), points[3]->transform()->rotation()), 0.f, 0.01f);
    EXPECT_EQ(loaded->NextSpawnpoint()->name, "A");

    // Asking any arena object gives the loaded arena's next point.
    auto* other = world.scene->CreateGameObject("other")->AddComponent<LoadedMapObject>();
    // This object has no spawn points itself, so B can only come from the loaded arena. The call
    // also advances that arena's rotation, leaving C, D, A, B.
    EXPECT_EQ(other->NextFreeSpawnpoint()->name, "B");

    // Whatever order the change leaves, all four names must still be in the list. Collecting them
    // in a set keeps the check independent of that order.
    loaded->ChangePlayerRespawn();
    std::set<std::string> names;
    for (const auto& r : loaded->spawnPoints)
        names.insert(r->name);
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "C", "D"}));
}

TEST(ArenaCatalogue, OnFirstLaunchOnlyTheFirstArenaIsOpenAndMap01CountsAsPlayed) {
    // Fresh in-memory preferences stand in for a first launch. They are bound before the world is
    // made, so the catalogue finds no values saved by an earlier test.
    Data::Bind(std::make_shared<MemoryPreferences>());
    VehicleWorld world("");
    const auto& maps = world.maps->maps;
    ASSERT_GE(maps.size(), 3u);
    for (size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(maps[i].mapCode);
        EXPECT_EQ(maps[i].index, static_cast<int>(i));
        EXPECT_EQ(maps[i].IsAvalible(), i == 0);
        EXPECT_EQ(maps[i].WasPlayed(), maps[i].mapCode == "map01");
    }
    // Both setters are tried against the first-launch state, on arenas where the new value differs
    // from the old one. The purchase flag must also reach the preferences, as 1 under a key ending
    // in the arena's code.
    maps[2].SetIsAvalible(true);
    maps[0].SetWasPlayed(false);
    EXPECT_TRUE(maps[2].IsAvalible());
    EXPECT_FALSE(maps[0].WasPlayed());
    EXPECT_EQ(Data::GetInt("map_purchased@" + maps[2].mapCode), 1);
    // The binding outlives the test, so it is released here and later tests do not read the flags
    // written above.
    Data::Bind(nullptr);
}

TEST(ArenaData, EveryArenaHasGroundObstaclesSpawnPointsAndZoneSizes) {
    VehicleWorld world("");
    std::vector<std::pair<float, float>> zones;
    LoadedMapObject::applyZoneSizes = nullptr;
    // The hook is shared by all arenas and its lambda captures nothing, so it reaches the local
    // vector through a static pointer.
    static std::vector<std::pair<float, float>>* sink = nullptr;
    sink = &zones;
    LoadedMapObject::applyZoneSizes = [](float a, float b) { sink->emplace_back(a, b); };
    std::vector<std::string> codes;
    for (const Map& m : world.maps->maps)
        codes.push_back(m.mapCode);
    ASSERT_GE(codes.size(), 3u);
    // Just the first three codes and their order are fixed; further arenas may follow and go
    // through the same checks below.
    EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 3),
              (std::vector<std::string>{"map01", "map02", "map03"}));
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        world.maps->LoadMap(code);
        // Gives the new arena time to start, which is when it reports its zone sizes through the
        // hook.
        world.Run(2);
        LoadedMapObject* arena = world.arena();
        ASSERT_NE(arena, nullptr);
        EXPECT_GE(arena->spawnPoints.size(), 9u);
        EXPECT_TRUE(arena->playerSpawnPoint);
        EXPECT_GT(arena->groundHeight, 0.f);
        // The safe circle has to shrink during a match, so the start size must be strictly larger
        // than the end size.
        EXPECT_GT(arena->startZoneSize, arena->endZoneSize);
        EXPECT_FALSE(arena->avoidanceColliders.empty());
        for (const auto& c : arena->avoidanceColliders)
            EXPECT_EQ(c->gameObject()->layer, kObstacleLayer);
        // An arena may have several ground colliders but needs at least one, and each must sit on
        // an object with "map" in its name.
        int ground = 0;
        for (Collider* c : arena->gameObject()->GetComponentsInChildren<Collider>())
            if (c->gameObject()->layer == kGroundLayer) {
                ++ground;
                EXPECT_NE(c->gameObject()->name.find("map"), std::string::npos);
            }
        EXPECT_GE(ground, 1);
        // The island is round: the middle is ground, the corners of its bounding square are water.
        const int groundMask = 1 << kGroundLayer;
        // The rays start at height 10 and reach 20 down, to -10, and the mask lets them hit the
        // ground layer alone, so obstacles in the way do not count.
        EXPECT_TRUE(Physics::Raycast(Vector3(0.f, 10.f, 0.f), vec3::down, nullptr, 20.f, groundMask));
        const float r = 12.f;  // well inside every island
        // The point (8.4, 8.4) lies about 11.9 from the middle, just within r on the diagonal.
        EXPECT_TRUE(
            Physics::Raycast(Vector3(r * 0.7f, 10.f, r * 0.7f), vec3::down, nullptr, 20.f, groundMask));
        // The point (17, 17) is about 24 from the middle, in the corner that a square ground would
        // still cover.
        EXPECT_FALSE(Physics::Raycast(Vector3(17.f, 10.f, 17.f), vec3::down, nullptr, 20.f, groundMask));
        EXPECT_TRUE(arena->playedMap);
        // A car dropped on a spawn point lands on the ground and stays there.
        CarBase* car = world.Spawn(false);
        world.Run(25);
        EXPECT_TRUE(car->isOnGround);
        EXPECT_NEAR(car->transform()->position().y, arena->groundHeight, 0.05f);
        // The car is removed before the next arena loads, so each arena is tested with just the
        // one car spawned on it.
        car->Erase();
    }
    EXPECT_EQ(zones.size(), codes.size()) << "each arena sets the zone sizes when it starts";
    // The hook must not outlive this test: sink points at the local zones vector, which is gone
    // after the return.
    LoadedMapObject::applyZoneSizes = nullptr;
}

TEST(ArenaLoading, LoadingReplacesTheArenaAndMovesThePlayersCar) {
    VehicleWorld world("map01");
    // The reference turns false once its object is destroyed, so it can be tested after the load,
    // when a plain pointer would dangle.
    Ref<GameObject> first = world.arena()->gameObject();
    CarBase* player = world.Spawn(true);
    // Set by hand so that the reset done by loading an arena becomes visible.
    player->hasRespawned = true;
    world.maps->LoadMap("map02");
    EXPECT_FALSE(first) << "the old arena is gone";
    EXPECT_EQ(world.maps->lastLoadedMap, "map02");
    EXPECT_FALSE(player->hasRespawned);
    // The load took a point for the player's car and moved it to the back. Height is left out of
    // the comparison, since the car gets the ground height instead of the point's.
    const Vector3 point = world.arena()->spawnPoints.back()->transform()->position();
    EXPECT_NEAR(player->transform()->position().x, point.x, 1e-4f) << "the next point of the rotation";
    EXPECT_NEAR(player->transform()->position().z, point.z, 1e-4f);

    world.maps->LoadMap("no-such-arena");  // an arena an update removed: the first one instead
    ASSERT_NE(world.arena(), nullptr);
    EXPECT_EQ(world.arena()->gameObject()->name, "map01");
    EXPECT_EQ(world.maps->lastLoadedMap, "no-such-arena");
    // The unknown code is still the remembered one, so the reload has to fall back to the first
    // arena as well.
    world.maps->ReloadMap();
    EXPECT_EQ(world.arena()->gameObject()->name, "map01");
}

TEST(Spawners, AreaScatterGivesUpAfterItsAttempts) {
    VehicleWorld world("");
    // The template adds nothing to its object, as placement alone is tested.
    Templates::Register("pebble", [](GameObject&) {});
    GameObject* holder = world.scene->CreateGameObject("holder");
    holder->transform()->SetPosition(Vector3(3.f, 1.f, 2.f));
    auto* spawner =
        world.scene->CreateGameObject("spawner", holder->transform())->AddComponent<AreaObjectsSpawner>();
    spawner->templates = {"pebble"};
    spawner->toSpawn = 10;
    // The patch is far smaller than the minimum distance of 1, so the first pebble fits and no
    // second one can. Scatter returns the number of attempts, here the full 100 with one pebble
    // placed.
    spawner->size = 0.1f;
    spawner->minDistance = 1.f;
    EXPECT_EQ(spawner->Scatter(), 100);
    EXPECT_EQ(spawner->alreadySpawned.size(), 1u);

    // Now there is ample room for all ten. The draws are random, so the number of attempts is
    // bounded but not fixed.
    spawner->size = 20.f;
    spawner->minDistance = 0.5f;
    spawner->rangeType = AreaObjectsSpawner::RangeType::Square;
    const int attempts = spawner->Scatter();
    world.Run(1);
    EXPECT_EQ(spawner->alreadySpawned.size(), 10u) << "the earlier placement was removed first";
    EXPECT_LE(attempts, 100);
    // Draws sit around the spawner's position within its parent (the arena root in every arena).
    for (const auto& o : spawner->alreadySpawned) {
        // A size of 20 gives 10 to each side. The holder stands at x = 3 but the spawner's local
        // position is zero, so world x stays within -10 to 10; adding the holder's offset would
        // allow up to 13.
        const Vector3 p = o->transform()->position();
        EXPECT_LE(std::fabs(p.x), 10.f);
        EXPECT_LE(std::fabs(p.z), 10.f);
        EXPECT_EQ(o->transform()->parent(), spawner->transform());
    }
    EXPECT_EQ(spawner->transform()->childCount(), 10);
}

TEST(Spawners, LinePlacementKeepsTheStaticAxes) {
    VehicleWorld world("");
    Templates::Register("post", [](GameObject&) {});
    GameObject* g = world.scene->CreateGameObject("line");
    g->transform()->SetPosition(Vector3(1.f, 0.f, 0.f));
    auto* spawner = g->AddComponent<LineObjectsSpawner>();
    spawner->templates = {"post"};
    spawner->toSpawn = 4;
    // Each post stands one step further from the spawner: z = 0, 2, 4 and 6, with x kept at 1.
    spawner->distance = Vector3(0.f, 0.f, 2.f);
    spawner->eulerAngles = Vector3(10.f, 20.f, 30.f);
    spawner->rotationType = RotationType::StaticXZ;  // y drawn at random
    spawner->Place();
    ASSERT_EQ(g->transform()->childCount(), 4);
    std::set<int> yaws;
    for (int i = 0; i < 4; ++i) {
        Transform* t = g->transform()->GetChild(i);
        EXPECT_NEAR(Distance(t->position(), Vector3(1.f, 0.f, 2.f * static_cast<float>(i))), 0.f, 1e-4f);
        // Yaw is the outermost turn of the rotation, so multiplying by its inverse from the left
        // leaves just the fixed x and z angles of 10 and 30.
        const Quaternion noYaw = AngleAxis(-t->eulerAngles().y, vec3::up) * t->rotation();
        EXPECT_NEAR(Angle(noYaw, Euler(10.f, 0.f, 30.f)), 0.f, 0.05f);
        // Yaws are gathered as whole degrees, and two different values among the four posts are
        // enough to show that they are drawn.
        yaws.insert(static_cast<int>(t->eulerAngles().y));
    }
    EXPECT_GT(yaws.size(), 1u) << "the clear bit draws the yaw";
}

TEST(Spawners, LinePlacedAgainReplacesTheEarlierLine) {
    VehicleWorld world("");
    Templates::Register("post", [](GameObject&) {});
    GameObject* g = world.scene->CreateGameObject("line");
    auto* spawner = g->AddComponent<LineObjectsSpawner>();
    spawner->templates = {"post"};
    spawner->toSpawn = 3;
    spawner->Place();
    // Placing again without clearing by hand must leave three posts, not six, both as children and
    // in the spawner's own list.
    spawner->Place();
    world.Run(1);
    EXPECT_EQ(g->transform()->childCount(), 3);
    EXPECT_EQ(spawner->alreadySpawned.size(), 3u);
}

}  // namespace
}  // namespace td
