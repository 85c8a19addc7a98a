// What breaks what in a running match: shields against balls and hazards, supply drops and props
// touched more than once in a step, and bullets whose owner is gone.
#include <gtest/gtest.h>

#include "match/destructible.h"
#include "match/kill_zone.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "match/powerup_manager.h"
#include "platform/physics.h"
#include "scenarios/game_world.h"
#include "vehicles/bowler.h"
#include "vehicles/bullet.h"

namespace td {
namespace {

using testing_support::GameWorld;

// A running match with two bots and ten frames of play behind it. a and b point at the bots'
// entries in the match that world owns, so they are good only while the Fight lives. gtest's fatal
// assertions cannot be used in a constructor, so a match that fails to start is recorded here but
// does not stop the test.
struct Fight {
    GameWorld world{{.bots = 2}};
    MatchPlayer* a = nullptr;
    MatchPlayer* b = nullptr;
    Fight() {
        EXPECT_TRUE(world.Play());
        world.Run(10);
        // The first bot found fills a, which is still null then, and the next one fills b.
        for (auto& p : world.match().players)
            if (!p->isPlayer) (a ? b : a) = p.get();
    }
    // Looks the ball up afresh on each call, so after a respawn it finds the new one; null when
    // the car has no ball. The player must still have a car.
    Bowler* BallOf(MatchPlayer* p) const {
        GameObject* ball = p->car->bowler();
        return ball ? ball->GetComponent<Bowler>() : nullptr;
    }
    static Collider* BodyOf(GameObject* o) { return o->GetComponent<Collider>(); }
};

TEST(CombatRules, ShieldAbsorbsOneHit) {
    Fight f;
    ASSERT_TRUE(f.a && f.b);
    Bowler* ball = f.BallOf(f.a);
    ASSERT_NE(ball, nullptr);
    f.b->car->ApplyPowerup(*PowerupManager::Instance->GetPowerup(PowerupType::SHIELD));
    ASSERT_TRUE(f.b->car->ShieldActive());
    // Hit is called directly with the other car's collider, so the result does not hang on where
    // the bots steer.
    ball->Hit(Fight::BodyOf(f.b->car->gameObject()));
    EXPECT_TRUE(f.b->car->gameObject()->activeSelf()) << "the shield took the hit";
    EXPECT_FALSE(f.b->car->ShieldActive());
    EXPECT_EQ(f.a->kills, 0);
    f.world.RunSeconds(0.6);  // past the ball's damage delay
    // The shield is gone by now, so the same call destroys the car and credits the ball's owner.
    ball->Hit(Fight::BodyOf(f.b->car->gameObject()));
    EXPECT_FALSE(f.b->car->gameObject()->activeSelf());
    EXPECT_EQ(f.a->kills, 1);
}

TEST(CombatRules, HazardDestroysAShieldedCar) {
    Fight f;
    ASSERT_TRUE(f.b);
    CarBase* car = f.b->car.get();
    Powerup shield = *PowerupManager::Instance->GetPowerup(PowerupType::SHIELD);
    // shield is a copy, so the catalogue entry keeps its own value of infinite.
    shield.infinite = true;
    car->ApplyPowerup(shield);
    car->hasRespawned = true;  // no second life that would move it back to a spawn point
    Destructor* water = Scene::Active()->FindObjectOfType<Destructor>();
    ASSERT_NE(water, nullptr);
    // Drive it into the water below the arena's edge.
    car->_rigidBody->Teleport(water->transform()->position() + Vector3(30.f, 0.f, 30.f), IdentityRotation());
    f.world.Run(10);
    EXPECT_TRUE(car->isDestroyed);
    EXPECT_FALSE(car->gameObject()->activeSelf());
}

TEST(CombatRules, DropTouchedTwiceInOneStepGivesOnePowerup) {
    Fight f;
    DropSpawner* spawner = DropSpawner::Current();
    ASSERT_NE(spawner, nullptr);
    GameObject* package = spawner->SpawnDrop();
    ASSERT_NE(package, nullptr);
    CarBase* car = f.a->car.get();
    // Whatever the car already carries is deactivated and dropped first, so the size of 1 checked
    // below can only come from the package.
    for (auto& p : car->powerups)
        p.Deactivate();
    car->powerups.clear();
    // One contact built by hand serves all three calls. No frame runs between them, so the package
    // object is still there for the second and third touch although the first has used it up.
    Collision touch;
    touch.collider = package->GetComponent<Collider>();
    touch.gameObject = package;
    touch.transform = package->transform();
    car->OnCollisionEnter(touch);
    car->OnCollisionEnter(touch);  // a second contact of the same step
    f.b->car->OnCollisionEnter(touch);
    EXPECT_EQ(car->powerups.size(), 1u);
    EXPECT_TRUE(f.b->car->powerups.empty());
    // Either sign shows a used-up package: its Drop component has gone, or the object is waiting
    // to be destroyed.
    EXPECT_TRUE(package->GetComponent<Drop>() == nullptr || package->destroyRequested());
    EXPECT_TRUE(spawner->canSpawn) << "a broken package lets the next one fall";
}

TEST(CombatRules, PropHitTwiceInOneStepPaysOnce) {
    Fight f;
    CarBase* player = f.world.playerCar();
    GameObject* ball = player->bowler();
    ASSERT_NE(ball, nullptr);
    GameObject* crate = Templates::Instantiate("prop_crate", Vector3(0.f, 1.f, 0.f));
    ASSERT_NE(crate, nullptr);
    crate->GetComponent<Destructible>()->coinChance = 0.f;  // every draw pays
    const int before = f.world.gm().currentPoints;
    Bowler* bowler = ball->GetComponent<Bowler>();
    // No frame runs between the two hits, so the crate still exists for the second one; a payment
    // for each would make 6 instead of 3.
    bowler->Hit(crate->GetComponent<Collider>());
    bowler->Hit(crate->GetComponent<Collider>());
    EXPECT_EQ(f.world.gm().currentPoints - before, 3) << "one prop, one payment of PropKillGold";
    EXPECT_TRUE(crate->destroyRequested());
}

// The same rule as in the test before, reached through the car's collision handler instead of the
// ball's Hit.
TEST(CombatRules, PropRunOverTwiceInOneStepPaysOnce) {
    Fight f;
    CarBase* player = f.world.playerCar();
    GameObject* crate = Templates::Instantiate("prop_crate", Vector3(0.f, 1.f, 0.f));
    ASSERT_NE(crate, nullptr);
    crate->GetComponent<Destructible>()->coinChance = 0.f;
    Collision touch;
    touch.collider = crate->GetComponent<Collider>();
    touch.gameObject = crate;
    touch.transform = crate->transform();
    // Points are compared as a difference, so coins earned while the match was starting do not
    // count.
    const int before = f.world.gm().currentPoints;
    player->OnCollisionEnter(touch);
    player->OnCollisionEnter(touch);
    EXPECT_EQ(f.world.gm().currentPoints - before, 3) << "the player's car breaking a prop pays, once";
    EXPECT_TRUE(crate->destroyRequested());
}

TEST(CombatRules, BulletOfAnErasedCarHitsNothing) {
    Fight f;
    CarBase* shooter = f.a->car.get();
    CarBase* target = f.b->car.get();
    GameObject* shot =
        Templates::Instantiate("bullet", target->transform()->position() + Vector3(0.f, 2.f, 0.f));
    ASSERT_NE(shot, nullptr);
    Bullet* bullet = shot->GetComponent<Bullet>();
    bullet->owner = shooter;
    // Once the next frame has run, shooter must not be used any more. The bullet's owner has to
    // read as empty by then, while f.a stays usable because the match still holds the player's
    // entry.
    shooter->Erase();
    f.world.Run(1);  // the car and its ball are gone now
    EXPECT_FALSE(bullet->owner);
    bullet->OnTriggerEnter(Fight::BodyOf(target->gameObject()));
    EXPECT_TRUE(target->gameObject()->activeSelf());
    EXPECT_EQ(f.a->kills, 0);
    EXPECT_TRUE(shot->destroyRequested()) << "it still breaks on what it touched";
}

TEST(CombatRules, ARespawnedBotDrivesHitsAndCanBeDestroyedAgain) {
    Fight f;
    CarBase* car = f.a->car.get();
    // The second life is decided at once: hasRespawned is already set after this call, while the
    // car itself comes back only after botRespawnDelay.
    ASSERT_TRUE(car->Destruct(true));
    ASSERT_TRUE(car->hasRespawned) << "this early in the match the seeded roll wins a respawn";
    f.world.RunSeconds(CarBase::botRespawnDelay * 0.5);
    EXPECT_FALSE(car->gameObject()->activeSelf()) << "away for its respawn delay";
    // The two waits add up to the delay plus 0.2 seconds, a small margin for the frame on which
    // the car returns.
    f.world.RunSeconds(CarBase::botRespawnDelay * 0.5 + 0.2);
    ASSERT_TRUE(car->gameObject()->activeSelf()) << "back in play";
    EXPECT_FALSE(car->isDestroyed);
    const Vector3 back = car->transform()->position();
    EXPECT_LT(Magnitude(Vector3(back.x, 0.f, back.z)), KillZone::Instance->CurrentRadius());
    ASSERT_NE(f.BallOf(f.a), nullptr) << "with a new chain and ball";
    f.world.RunSeconds(1.5);
    EXPECT_GT(Distance(back, car->transform()->position()), 1.f) << "it drives";

    // Its ball counts: it destroys the other bot and is credited.
    f.b->car->hasRespawned = true;
    // With hasRespawned set the other bot has no second life left, so this hit keeps it destroyed.
    f.BallOf(f.a)->Hit(Fight::BodyOf(f.b->car->gameObject()));
    EXPECT_TRUE(f.b->car->isDestroyed);
    EXPECT_EQ(f.a->kills, 1);

    // A second destruction is for good.
    ASSERT_TRUE(car->Destruct(true));
    // Longer than the wait that brought the car back the first time (the delay plus 0.2), so a
    // second return would show.
    f.world.RunSeconds(CarBase::botRespawnDelay + 0.5);
    EXPECT_FALSE(car->gameObject()->activeSelf());
}

TEST(CombatRules, ARespawnedBotComesBackBesideAnObstacleOnItsSpawnPointNotInsideIt) {
    Fight f;
    CarBase* car = f.a->car.get();
    ASSERT_TRUE(car->Destruct(true));
    ASSERT_TRUE(car->hasRespawned);
    // A rock bigger than a car covers the spawn point the bot is due to take.
    LoadedMapObject* arena = MapsManager::Instance->loadedMap.get();
    ASSERT_NE(arena, nullptr);
    // A second spawn point is needed, or the bot would have no other one to take.
    ASSERT_GT(arena->spawnPoints.size(), 1u);
    const Vector3 covered = arena->spawnPoints.front()->transform()->position();
    // The rock appears after the destruction and before the return, so it has to be noticed when
    // the car is placed, not when it was destroyed.
    GameObject* rock = f.world.scene->CreateGameObject("rock");
    rock->layer = kObstacleLayer;
    // Half of the box's height of 1 lifts its centre, so the rock rests on the ground.
    rock->transform()->SetPosition(Vector3(covered.x, arena->groundHeight + 0.5f, covered.z));
    rock->AddComponent<BoxCollider>()->SetSize(Vector3(1.4f, 1.f, 1.4f));
    f.world.RunSeconds(CarBase::botRespawnDelay + 0.2);
    ASSERT_TRUE(car->gameObject()->activeSelf()) << "back in play";
    const Vector3 at = car->transform()->position();
    // The rock's corners lie about 0.99 from its centre, so 1.2 is beyond all of it in the ground
    // plane.
    EXPECT_GT(Distance(Vector3(at.x, 0.f, at.z), Vector3(covered.x, 0.f, covered.z)), 1.2f)
        << "it came back at a spawn point the rock leaves clear";
    EXPECT_NEAR(at.y, arena->groundHeight, 0.05f) << "standing on the ground, not pressed into it";
}

TEST(CombatRules, MachineGunFiresOnlyPastTheInterval) {
    Fight f;
    CarBase* car = f.a->car.get();
    car->ApplyPowerup(*PowerupManager::Instance->GetPowerup(PowerupType::MACHINEGUN));
    car->lastDelta = 0.f;
    // Counts the bullets in the scene at this moment, not the shots fired, which is why the lower
    // bound below is only 1.
    auto bullets = [] { return Scene::Active()->FindObjectsOfType<Bullet>().size(); };
    const size_t before = bullets();
    // At one shot each half second, 2.05 seconds hold four: at 0.5, 1.0, 1.5 and 2.0.
    f.world.RunSeconds(2.05);
    const size_t fired = bullets() - before;
    // Two a second at the default interval; the first ones may already have flown their range.
    EXPECT_GE(fired, 1u);
    EXPECT_LE(fired, 4u);
}

}  // namespace
}  // namespace td
