// Pooled effects: first-in first-out reuse, re-parenting, effects that die with their parent, one
// return per use, and a cleared pool that lets no old effect back in.
#include <gtest/gtest.h>

#include "presentation/effect_catalogue.h"
#include "presentation/particle_manager.h"
#include "presentation/particle_template_obj.h"
#include "ui/text_float.h"

namespace td {
namespace {

// Drives the pooled effects through the static interface of ParticleManager, with a one-effect
// catalogue and a virtual clock in place of real time. Pool, pooler, the boost callback and the
// pending timeouts are static and outlive a test, so they are reset before each one. "spark" goes
// back to the pool 0.5 s after it is spawned: a short Run lands inside a use, and Run(1.f) lands
// well past its return. The tests then compare instance pointers and queue sizes to tell reuse
// from a new build.
class ParticleManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        Utils::ClearTimeouts();
        ParticleManager::pool.clear();
        ParticleManager::pooler = nullptr;
        ParticleManager::isCashBoosted = {};
        GameObject* services = scene.CreateGameObject("Services");
        services->AddComponent<Utils>();
        manager = services->AddComponent<ParticleManager>();
        manager->particles = ParseEffectCatalogue(
            R"({"effects": [{"name": "spark", "destroyAfter": 0.5, "emitters": [{"burst": 3}]}]})", "test");
        RegisterTextFloatTemplate();
    }
    // Runs before the fixture's members are destroyed, so the static pool and the timeouts are
    // emptied while the scene and its objects still exist.
    void TearDown() override {
        Utils::ClearTimeouts();
        ParticleManager::pool.clear();
        ParticleManager::isCashBoosted = {};
    }
    // Turns seconds into whole frames of 0.02 s. Adding 0.5 before the cast rounds to the nearest
    // frame, so a float quotient just under 5 for 0.1 s still gives 5 frames, not 4; 1 s gives 50.
    void Run(float seconds) { engine.RunVirtual(static_cast<long>(seconds / 0.02f + 0.5f), 0.02); }

    // The scene must be declared before the engine, which is initialised from it and is destroyed
    // first.
    Scene scene;
    Engine engine{scene};
    ParticleManager* manager = nullptr;
};

TEST_F(ParticleManagerTest, OverlappingSpawnsMakeTwoInstancesThenReuseThemInReturnOrder) {
    GameObject* a = ParticleManager::SpawnEffect("spark", {1, 0, 0});
    Run(0.1f);
    // Only 0.1 s of the first use has passed, so the pool has nothing to offer and a second
    // instance has to be built.
    GameObject* b = ParticleManager::SpawnEffect("spark", {2, 0, 0});
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetComponentsInChildren<ParticleSystem>().size(), 1u);
    // The clock now stands at 1.1 s. The first instance was due back at about 0.5 s and the second
    // at about 0.6 s, so the queue holds a, then b.
    Run(1.f);
    ASSERT_EQ(ParticleManager::pool["spark"].size(), 2u);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->transform()->position(), Vector3(ParticleManager::kPoolPosition));
    EXPECT_EQ(ParticleManager::SpawnEffect("spark", {0, 0, 3}), a);
    EXPECT_EQ(ParticleManager::SpawnEffect("spark", {0, 0, 4}), b);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->transform()->position(), Vector3(0, 0, 3));
    // No frame has run since the respawn, so these particles come from the spawn call itself.
    EXPECT_FALSE(a->GetComponentInChildren<ParticleSystem>()->particles().empty())
        << "reuse starts the systems";
}

TEST_F(ParticleManagerTest, ReusedInstanceTakesTheNewParentOrNone) {
    GameObject* car = scene.CreateGameObject("Car");
    GameObject* fx = ParticleManager::SpawnEffect("spark", {0, 0, 0}, car->transform());
    EXPECT_EQ(fx->transform()->parent(), car->transform());
    Run(1.f);
    // Called without a parent, the reused instance must drop the car it was attached to in its
    // earlier use; otherwise it would keep following that car.
    EXPECT_EQ(ParticleManager::SpawnEffect("spark", {5, 0, 0}), fx);
    EXPECT_EQ(fx->transform()->parent(), nullptr);
    Run(1.f);
    GameObject* other = scene.CreateGameObject("Other");
    EXPECT_EQ(ParticleManager::SpawnEffect("spark", {5, 0, 0}, other->transform()), fx);
    EXPECT_EQ(fx->transform()->parent(), other->transform());
}

TEST_F(ParticleManagerTest, EffectDestroyedWithItsCarNeverReturns) {
    GameObject* car = scene.CreateGameObject("Car");
    ParticleManager::SpawnEffect("spark", {0, 0, 0}, car->transform());
    Run(0.1f);
    // The car goes at 0.1 s, while the effect's return is still due at 0.5 s. That return then has
    // to cope with an instance that no longer exists and must not queue it.
    Destroy(car);
    Run(1.f);
    EXPECT_TRUE(ParticleManager::pool["spark"].empty());
    GameObject* fresh = ParticleManager::SpawnEffect("spark", {0, 0, 0});
    EXPECT_NE(fresh, nullptr);
}

TEST_F(ParticleManagerTest, EveryUseReturnsOnceAndOnlyOnce) {
    GameObject* fx = ParticleManager::SpawnEffect("spark", {0, 0, 0});
    for (int round = 0; round < 3; ++round) {
        Run(1.f);
        ASSERT_EQ(ParticleManager::pool["spark"].size(), 1u) << "round " << round;
        EXPECT_FALSE(fx->activeSelf());
        EXPECT_EQ(ParticleManager::SpawnEffect("spark", {0, 0, 0}), fx);
        // Taking an instance removes it from the queue, so one instance cannot be handed out twice
        // at once.
        EXPECT_TRUE(ParticleManager::pool["spark"].empty());
    }
    // A stale return of an earlier use must not pull the instance away from its current use.
    Run(0.3f);
    // The third round's spawn is 0.3 s into its 0.5 s, so it must still be showing.
    EXPECT_TRUE(fx->activeSelf());
    // The one timeout left is the return of the current use; a higher count would mean that
    // earlier uses left theirs behind.
    EXPECT_EQ(Utils::PendingTimeouts(), 1u);
}

TEST_F(ParticleManagerTest, ClearPoolDestroysIdleInstancesAndCancelsPendingReturns) {
    GameObject* idle = ParticleManager::SpawnEffect("spark", {0, 0, 0});
    Run(1.f);
    Ref<GameObject> idleRef(idle);
    Ref<GameObject> playing(ParticleManager::SpawnEffect("spark", {0, 0, 0}));  // reuses idle
    Ref<GameObject> second(ParticleManager::SpawnEffect("spark", {1, 0, 0}));   // a new one
    // Both instances are in use here, so their returns are still pending when the pool is cleared.
    // The next second passes the moment they were due.
    ParticleManager::ClearPool();
    Run(1.f);
    EXPECT_TRUE(ParticleManager::pool.empty() || ParticleManager::pool["spark"].empty());
    EXPECT_FALSE(playing) << "an effect of the old set is not taken back";
    EXPECT_FALSE(second);
    GameObject* next = ParticleManager::SpawnEffect("spark", {0, 0, 0});
    ASSERT_NE(next, nullptr);
    EXPECT_NE(Ref<GameObject>(next), idleRef);
}

TEST_F(ParticleManagerTest, UnknownNamesGiveNothingQuietly) {
    std::vector<std::string> errors;
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // ends.
    int t = Log::AddSink([&](LogLevel level, const std::string& l) {
        if (level >= LogLevel::Warning) errors.push_back(l);
    });
    EXPECT_EQ(ParticleManager::SpawnEffect("noSuchEffect", {0, 0, 0}), nullptr);
    Log::RemoveSink(t);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ParticleManagerTest, CoinTextShowsTheAmountAndDoublesWhileBoosted) {
    // The first pass expects 5 coins as +5, the second 5 doubled to +10. No frame runs between
    // them, so the first text is still in the scene on the second pass and the newest is read from
    // the back of the list.
    for (bool boosted : {false, true}) {
        ParticleManager::isCashBoosted = [boosted] { return boosted; };
        ParticleManager::SpawnCoinEffect(5, {0, 1, 0});
        std::vector<TextFloat*> floats = scene.FindObjectsOfType<TextFloat>();
        ASSERT_FALSE(floats.empty());
        WorldLabel* label = floats.back()->GetComponent<WorldLabel>();
        EXPECT_EQ(label->text, boosted ? "+10<sprite=0>" : "+5<sprite=0>");
        EXPECT_TRUE(label->richText);
    }
    // Floating texts rise, fade and go; they are not pooled.
    Run(1.2f);
    EXPECT_TRUE(scene.FindObjectsOfType<TextFloat>().empty());
}

TEST(EffectCatalogue, DamagedFilesAndBadEntriesAreSkipped) {
    EXPECT_TRUE(ParseEffectCatalogue("{not json", "broken").empty());
    EXPECT_TRUE(ParseEffectCatalogue(R"({"effects": 3})", "odd").empty());
    // Three entries go in and two come out: the one without a name is dropped, while "a" is kept
    // in spite of a burst that is text and a negative lifetime.
    auto list = ParseEffectCatalogue(
        R"({"effects": [{"destroyAfter": 1}, {"name": "a", "emitters": [{"burst": "many", "lifetime": -4}]},
                         {"name": "b", "noLight": [{}]}]})",
        "mixed");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].templateName, "a");
    EXPECT_FALSE(list[0].hasNoLightVersion);
    EXPECT_TRUE(list[1].hasNoLightVersion);
    EXPECT_TRUE(Templates::Has(list[1].objectNoLight));
    EXPECT_TRUE(LoadEffectCatalogue("/nonexistent/effects.json").empty());
}

TEST(EffectCatalogue, TheGamesCatalogueHasEveryEffectTheGameNames) {
    auto list = LoadEffectCatalogue(std::string(TD_DATA_DIR_DEFAULT) + "/effects.json");
    // Effects are looked up by name and an unknown name yields null without a warning, so an entry
    // renamed in the data file would otherwise go unnoticed until its effect failed to appear.
    for (const char* name : {"carDestroyedZone", "destroyedCar", "damagedCar", "carDamaged", "dropFlare",
                             "dropDestroyed", "destroyedDestructible"}) {
        bool found = std::any_of(list.begin(), list.end(),
                                 [&](const ParticleTemplate& p) { return p.templateName == name; });
        EXPECT_TRUE(found) << name;
    }
}

}  // namespace
}  // namespace td
