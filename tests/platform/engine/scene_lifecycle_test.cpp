// The frame runs its hooks in the documented order, and objects live and die as game code expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {
namespace {

std::vector<std::string> gCalls;

// Writes its tag and the hook's name for each call. The tag comes through the constructor because
// Awake already runs inside AddComponent, too early for a field set afterwards.
struct Recorder : Component {
    std::string tag;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void Awake() override { gCalls.push_back(tag + ".Awake"); }
    void OnEnable() override { gCalls.push_back(tag + ".OnEnable"); }
    void Start() override { gCalls.push_back(tag + ".Start"); }
    void Update() override { gCalls.push_back(tag + ".Update"); }
    void FixedUpdate() override { gCalls.push_back(tag + ".FixedUpdate"); }
    void LateUpdate() override { gCalls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { gCalls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tag + ".OnDestroy"); }
};

// Simulates nothing and only notes when the engine asks for a step and for the contacts.
struct StepRecorder : PhysicsSystem {
    void Step(float) override { gCalls.push_back("physics.Step"); }
    void DispatchContacts() override { gCalls.push_back("physics.Contacts"); }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        gCalls.clear();
    }
};

TEST_F(SceneTest, FrameRunsHooksInTheDocumentedOrder) {
    Scene scene;
    scene.SetPhysics(std::make_unique<StepRecorder>());
    scene.AddPhaseHook(FramePhase::Input, [] { gCalls.push_back("input"); });
    scene.AddPhaseHook(FramePhase::Timeouts, [] { gCalls.push_back("timeouts"); });
    scene.AddPhaseHook(FramePhase::Draw, [] { gCalls.push_back("draw"); });
    GameObject* go = scene.CreateGameObject("a");
    go->AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent, while Start waits for the first frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    gCalls.clear();

    Engine engine(scene);
    // The frame lasts exactly one fixed step, so FixedUpdate and the physics step appear once
    // each.
    engine.Frame(Time::kFixedDeltaTime);
    // Start comes before the object's first Update, and the fixed step comes after Update.
    // Contacts are handed out once the step is done and before LateUpdate, so LateUpdate sees
    // their results.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"input", "a.Start", "timeouts", "a.Update", "a.FixedUpdate",
                                                "physics.Step", "physics.Contacts", "a.LateUpdate", "draw"}));
    gCalls.clear();
    Destroy(go);
    EXPECT_TRUE(gCalls.empty()) << "destruction waits for the end of the frame";
    engine.Frame(0.001);  // short frame: no fixed step is due; a doomed object gets no more updates
    // The doomed object is disabled and then destroyed after the updates but before drawing, so it
    // is not there to be drawn.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"input", "timeouts", "a.OnDisable", "a.OnDestroy", "draw"}));
}

TEST_F(SceneTest, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
    Scene scene;
    scene.SetPhysics(std::make_unique<StepRecorder>());
    Engine engine(scene);
    engine.RunVirtual(50, 0.02);
    EXPECT_EQ(engine.physicsSteps(), 50);
    // Of the 5 s only 0.1 s is simulated: 0.1 / 0.02 = 5 steps, from 50 to 55. The rest is dropped
    // and not made up later.
    engine.Frame(5.0);  // a long frame catches up at most 0.1 s
    EXPECT_EQ(engine.physicsSteps(), 55);
    Time::SetTimeScale(0.f);
    engine.RunVirtual(10, 0.02);
    EXPECT_EQ(engine.physicsSteps(), 55);
    // Real time ignores both the catch-up limit and the time scale: 50 * 0.02 = 1, the whole 5,
    // and 10 * 0.02 = 0.2.
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0 + 5.0 + 0.2, 1e-4);
    // The time scale belongs to no single scene, so it is put back for whatever runs next.
    Time::SetTimeScale(1.f);
}

TEST_F(SceneTest, RefsReadAsMissingOnceTheObjectIsGone) {
    Scene scene;
    GameObject* go = scene.CreateGameObject("car");
    auto* rec = go->AddComponent<Recorder>("car");
    Ref<GameObject> ref(go);
    // Nobody destroys the component directly, but it goes with its object and its reference must
    // read as missing too.
    Ref<Recorder> compRef(rec);
    scene.Destroy(go);
    EXPECT_TRUE(ref) << "still readable until the end of the frame";
    scene.RunEndOfFrame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    // A new object reusing the slot does not revive the old ref.
    GameObject* other = scene.CreateGameObject("other");
    EXPECT_FALSE(ref);
    EXPECT_NE(ref.get(), other);
}

TEST_F(SceneTest, DeactivationStopsUpdatesAndRoutines) {
    Scene scene;
    Engine engine(scene);
    GameObject* parent = scene.CreateGameObject("parent");
    GameObject* child = scene.CreateGameObject("child", parent->transform());
    auto* rec = child->AddComponent<Recorder>("c");
    int ticks = 0;
    // The counter is passed as a parameter because a coroutine copies its parameters into its own
    // frame, while captures stay in the lambda object.
    auto counter = [](int* n) -> Routine {
        for (;;) {
            ++*n;
            co_await NextFrame{};
        }
    };
    rec->StartCoroutine(counter(&ticks));
    engine.RunVirtual(3, 0.02);
    // The routine runs up to its first wait inside StartCoroutine, which is the first tick, and
    // each of the 3 frames adds one.
    EXPECT_EQ(ticks, 4);
    gCalls.clear();
    // Switching off the parent reaches the child at once, without waiting for a frame.
    parent->SetActive(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    gCalls.clear();
    engine.RunVirtual(3, 0.02);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(scene.Find("child"), nullptr) << "inactive objects are not found";
    parent->SetActive(true);
    // Coming back calls OnEnable only, since Awake happens once in a component's life.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnEnable"}));
}

TEST_F(SceneTest, RoutinesWaitOnTheirClocks) {
    Scene scene;
    Engine engine(scene);
    auto* rec = scene.CreateGameObject("r")->AddComponent<Recorder>("r");
    std::vector<std::string> steps;
    bool flag = false;
    // The routines reach their captures through these lambda objects, so both must stay alive as
    // named locals until the routines have finished. A temporary lambda would leave dangling
    // references.
    auto inner = [&]() -> Routine {
        steps.push_back("inner");
        co_await WaitForSeconds{0.1f};
        steps.push_back("inner done");
    };
    auto outer = [&]() -> Routine {
        steps.push_back("start");
        co_await WaitForSeconds{1.f};
        steps.push_back("after 1s");
        co_await inner();
        steps.push_back("after inner");
        co_await WaitUntil{[&] { return flag; }};
        steps.push_back("flag");
        co_await WaitForSecondsRealtime{0.5f};
        steps.push_back("realtime");
    };
    rec->StartCoroutine(outer());
    EXPECT_EQ(steps, (std::vector<std::string>{"start"}));
    // 49 frames make 0.98 s, just short of the wait. The 50th reaches 1 s and in the same frame
    // runs on into the inner routine.
    engine.RunVirtual(49, 0.02);
    EXPECT_EQ(steps.size(), 1u);
    engine.RunVirtual(1, 0.02);
    EXPECT_EQ(steps.back(), "inner");
    // 0.2 s is more than the inner wait of 0.1 s. The outer routine then continues and stops at
    // the flag, which is still false.
    engine.RunVirtual(10, 0.02);
    EXPECT_EQ(steps.back(), "after inner");
    // The game clock is stopped before the flag is set, so this also shows that WaitUntil is
    // tested each frame whatever the time scale.
    Time::SetTimeScale(0.f);
    flag = true;
    engine.RunVirtual(1, 0.02);
    EXPECT_EQ(steps.back(), "flag");
    engine.RunVirtual(30, 0.02);  // the game clock stands still, real time goes on
    Time::SetTimeScale(1.f);
    EXPECT_EQ(steps.back(), "realtime");
}

TEST_F(SceneTest, TransformEulerOrderAndHierarchy) {
    Scene scene;
    GameObject* a = scene.CreateGameObject("a");
    a->transform()->SetEulerAngles({10.f, 20.f, 30.f});
    Vector3 e = a->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 10.f, 1e-3);
    EXPECT_NEAR(e.y, 20.f, 1e-3);
    EXPECT_NEAR(e.z, 30.f, 1e-3);
    a->transform()->SetEulerAngles({0.f, -90.f, 0.f});
    EXPECT_NEAR(a->transform()->eulerAngles().y, 270.f, 1e-3) << "read back in [0, 360)";
    // Z, then X, then Y: a forward vector rolled then pitched down 90 then yawed 90 points down.
    Quaternion q = Euler(90.f, 90.f, 0.f);
    // Pitching by 90 turns forward into down, and the yaw about the vertical axis leaves it there.
    // In the opposite order the vector would first turn to the side, and the pitch would no longer
    // move it.
    Vector3 f = q * vec3::forward;
    EXPECT_NEAR(f.y, -1.f, 1e-4);

    a->transform()->SetEulerAngles({0.f, 90.f, 0.f});
    a->transform()->SetPosition({1.f, 0.f, 0.f});
    GameObject* b = scene.CreateGameObject("b", a->transform());
    b->transform()->SetLocalPosition({0.f, 0.f, 2.f});
    // The parent's yaw of 90 turns the child's local z of 2 into world x, and the parent stands at
    // x = 1, so the child is at 3.
    EXPECT_NEAR(b->transform()->position().x, 3.f, 1e-4);
    EXPECT_NEAR(b->transform()->position().z, 0.f, 1e-4);
    // Without a parent the local pose is the world pose, so it has to be recomputed here for the
    // object not to jump.
    b->transform()->SetParent(nullptr);
    EXPECT_NEAR(b->transform()->position().x, 3.f, 1e-4) << "world pose stays";
    EXPECT_EQ(scene.roots().size(), 2u);
}

TEST_F(SceneTest, SafeVectorMathNeverGivesNaN) {
    // A zero vector has no direction, and dividing by its length would give NaN.
    EXPECT_EQ(Normalized(vec3::zero), vec3::zero);
    EXPECT_EQ(Angle(vec3::zero, vec3::forward), 0.f);
    EXPECT_EQ(SignedAngle(vec3::forward, vec3::zero, vec3::up), 0.f);
    EXPECT_TRUE(IsFinite(LookRotation(vec3::zero)));
    // A view straight up is parallel to the usual up axis, so the cross product that normally
    // gives the sideways axis is zero and needs a fallback.
    EXPECT_TRUE(IsFinite(LookRotation(vec3::up)));
    EXPECT_NEAR(Angle(vec3::forward, vec3::right), 90.f, 1e-4);
}

// Registers in Awake, so the first component added has become the instance by the time
// AddComponent returns.
struct Manager : SingletonComponent<Manager> {
    void Awake() override { RegisterInstance(true); }
};

TEST_F(SceneTest, SingletonsKeepTheFirstAndClearOnTeardown) {
    {
        Scene scene;
        auto* first = scene.CreateGameObject("m1")->AddComponent<Manager>();
        scene.CreateGameObject("m2")->AddComponent<Manager>();
        // The second copy is only marked for destruction when it wakes, and goes at the end of the
        // frame.
        scene.RunEndOfFrame();
        EXPECT_EQ(Manager::Instance, first);
        EXPECT_EQ(scene.Find("m2"), nullptr) << "the second copy destroys its object";
        // The builder creates nothing, so whatever exists after the load was carried over from
        // before.
        Scene::RegisterBuilder("empty", [](Scene&) {});
        scene.LoadSceneNow("empty");
        EXPECT_EQ(Manager::Instance, first) << "a persistent singleton survives a scene load";
    }
    // The scene has ended with the block above, so the instance must be cleared and not point to a
    // destroyed object.
    EXPECT_EQ(Manager::Instance, nullptr);
}

TEST_F(SceneTest, TemplatesWakeComponentsAtTheirFinalPose) {
    Scene scene;
    Vector3 seen{0.f};
    struct Probe : Component {
        Vector3* out;
        explicit Probe(Vector3* o) : out(o) {}
        void Awake() override { *out = transform()->position(); }
    };
    // The builder keeps references to locals of this test, so it may be called only while the test
    // is running.
    Templates::Register("probe", [&](GameObject& root) {
        // Awake normally runs at once, but while a template is being built it is held back until
        // the root has its final position. Otherwise the probe would not see (5, 0, 1).
        root.AddComponent<Probe>(&seen);
        scene.CreateGameObject("part", root.transform());
    });
    GameObject* go = Templates::Instantiate("probe", {5.f, 0.f, 1.f});
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(seen, Vector3(5.f, 0.f, 1.f));
    EXPECT_NE(go->transform()->Find("part"), nullptr);
    // An unknown name gives null, so callers have to check the result.
    EXPECT_EQ(Templates::Instantiate("missing"), nullptr);
}

TEST_F(SceneTest, SharedRandomRangesAndSeeds) {
    // The generator is shared, so seeding it again with the same number must repeat the sequence
    // from its start.
    Random::InitState(7);
    int first = Random::Range(0, 1000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000), first);
    bool sawMax = false;
    for (int i = 0; i < 10000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3) << "integer ranges exclude max";
        // Float ranges may return their upper end, unlike the integer ranges above.
        float f = Random::Range(2.f, 3.f);
        ASSERT_GE(f, 2.f);
        ASSERT_LE(f, 3.f);
        sawMax |= Random::value() == 1.f;
    }
    // An empty range returns its lower end instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    (void)sawMax;
}

// FindObjectsOfType keeps what it found between calls: what comes, goes, is switched off or is
// destroyed later in the frame must show in the very next answer, in creation order.
TEST_F(SceneTest, FindObjectsOfTypeFollowsWhatComesAndGoes) {
    struct Marker : Component {};
    // Derived from Marker, so a search for Marker must find it too, while a search for OtherMarker
    // leaves out plain markers.
    struct OtherMarker : Marker {};
    Scene scene;
    GameObject* a = scene.CreateGameObject("a");
    Marker* first = a->AddComponent<Marker>();
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(), std::vector<Marker*>{first});
    // The previous search has already stored an answer, so adding an object and a component now
    // must bring it up to date.
    GameObject* b = scene.CreateGameObject("b");
    auto* second = b->AddComponent<OtherMarker>();
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(), (std::vector<Marker*>{first, second}));
    EXPECT_EQ(scene.FindObjectsOfType<OtherMarker>(), std::vector<OtherMarker*>{second});
    b->SetActive(false);
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(), std::vector<Marker*>{first});
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(true).size(), 2u) << "inactive ones on request";
    b->SetActive(true);
    // The object still exists until the end of the frame, yet the default search leaves it out
    // from now on. Once the frame has ended, the search with inactive objects no longer finds it
    // either.
    scene.Destroy(a);
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(), std::vector<Marker*>{second}) << "destroyed at frame end";
    scene.RunEndOfFrame();
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(true), std::vector<Marker*>{second});
    // Removes only the component, at once. Its object b stays and can take a new Marker below.
    scene.DestroyImmediate(second);
    EXPECT_TRUE(scene.FindObjectsOfType<Marker>(true).empty());
    Marker* third = b->AddComponent<Marker>();
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(), std::vector<Marker*>{third});
}

}  // namespace
}  // namespace td
