// What a car's body does to what it touches, and the one comeback of a bot destroyed early.
#include <gtest/gtest.h>

#include "vehicles/vehicle_world.h"

namespace td {
namespace {

using testing_support::VehicleWorld;

// Calls a car's touch handlers directly with hand-made colliders, then destroys bots at two
// moments of a match to see which of them returns. Breakable stands in for a destructible object
// and counts how often it was hit. The touch test reuses one player, one bot and the same prop and
// ramp, so its steps build on each other: points and powerups stay from one to the next.
struct Breakable : Component, IDestructible {
    int hits = 0;
    bool Destruct(bool) override {
        ++hits;
        return true;
    }
    bool CheckDestroyed() override { return hits > 0; }
};

TEST(CarContact, DropsPropsCarsAndRamps) {
    VehicleWorld world;
    Powerup gun;
    gun.powerup = PowerupType::MACHINEGUN;
    gun.isBasic = true;
    // With a single basic powerup in the catalogue the random draw has only one possible result.
    TestMatch::powerups = {gun};
    CarBase* player = world.Spawn(true);
    CarBase* bot = world.Spawn(false);
    // Hands back the collider because that is what both handlers receive; Breakable is optional,
    // so the ramp can be made without it.
    auto make = [&](const char* name, bool destructible) {
        GameObject* g = world.scene->CreateGameObject(name);
        if (destructible) g->AddComponent<Breakable>();
        return g->AddComponent<BoxCollider>();
    };

    Collider* drop = make("dropPackage", true);
    player->OnTriggerEnter(drop);
    EXPECT_EQ(drop->gameObject()->GetComponent<Breakable>()->hits, 1);
    ASSERT_EQ(player->powerups.size(), 1u) << "a drop hands out a random basic powerup";

    TestMatch::propCoinChance = 0.f;  // pays on every touch
    Collider* prop = make("prop_crate", true);
    Collision hit;
    hit.collider = prop;
    hit.gameObject = prop->gameObject();
    player->OnCollisionEnter(hit);
    EXPECT_EQ(prop->gameObject()->GetComponent<Breakable>()->hits, 1);
    EXPECT_EQ(TestMatch::currentPoints, TestMatch::propKillGold);
    EXPECT_EQ(TestMatch::xp, 0) << "ramming gives no experience";
    // The bot hits the very same prop, so only who is driving differs and the points must stay as
    // they were.
    bot->OnCollisionEnter(hit);
    EXPECT_EQ(TestMatch::currentPoints, TestMatch::propKillGold) << "bots earn nothing";

    player->OnTriggerEnter(bot->gameObject()->GetComponent<BoxCollider>());
    EXPECT_FALSE(bot->isDestroyed) << "cars do nothing to each other by touch";

    Collider* ramp = make("stuntRamp", false);
    ramp->SetTrigger(true);
    TestMatch::stuntTime = 1.5f;
    player->OnTriggerEnter(ramp);
    EXPECT_FLOAT_EQ(player->jumpTime, 1.5f);
    // Cleared so that a stunt started by the collision below would show.
    player->jumpTime = 0.f;
    Collision solid;
    solid.collider = ramp;
    solid.gameObject = ramp->gameObject();
    player->OnCollisionEnter(solid);
    EXPECT_FLOAT_EQ(player->jumpTime, 0.f) << "only ramp volumes start a stunt";
}

TEST(CarContact, ABotDestroyedEarlyComesBackOnceAfterItsDelay) {
    VehicleWorld world;
    CarBase* bot = world.Spawn(false);
    TestMatch::gameState = GameState::Playing;
    // Equal times make the chance 90 / 90 = 1, so the comeback is certain and needs no fixed
    // random seed.
    TestMatch::gameTime = 90.f;
    TestMatch::timeLeft = 90.f;  // the chance is timeLeft / gameTime
    GameObject* next = world.arena()->spawnPoints.front().get();
    ASSERT_TRUE(bot->Destruct(true));
    EXPECT_TRUE(bot->hasRespawned);
    EXPECT_TRUE(bot->isDestroyed) << "away for its respawn delay";
    // The division is cut to whole frames, so two more are run to be past the delay.
    world.Run(static_cast<int>(CarBase::botRespawnDelay / Time::kFixedDeltaTime) + 2);
    EXPECT_FALSE(bot->isDestroyed) << "moved and reset";
    EXPECT_TRUE(bot->gameObject()->activeSelf()) << "and back in play";
    // At the next spawn point, give or take the frame it has driven since.
    EXPECT_NEAR(bot->transform()->position().x, next->transform()->position().x, 0.25f);

    // A fresh car is needed, as the first has used its one comeback. Here 20 / 90 is about 0.22,
    // under the quarter.
    CarBase* late = world.Spawn(false);
    TestMatch::timeLeft = 20.f;  // below a quarter of the match: no comeback
    ASSERT_TRUE(late->Destruct(true));
    EXPECT_FALSE(late->hasRespawned);
    EXPECT_TRUE(late->isDestroyed);
}

}  // namespace
}  // namespace td
