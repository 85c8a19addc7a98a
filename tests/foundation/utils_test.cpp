// The utility library: number texts, collection folds, random picks and scene queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/e.h"
#include "foundation/extensions.h"
#include "foundation/random_extended.h"
#include "foundation/utils.h"
#include "platform/engine.h"
#include "platform/engine/world_bounds.h"

namespace td {
namespace {

// Checks the helpers of Utils, Extensions, E and RandomExtended on small inputs whose results can
// be worked out by hand. The number, search and fold tests are plain calls, while the random tests
// seed the shared generator with Random::InitState first, so draws from it repeat from run to run.
// The SceneUtilsTest fixture adds a scene in which tests build objects, cameras and markers and
// then query them. Timeouts and screen size are shared by the whole process, so the fixture resets
// the first before each test and the second after it.
struct FormatCase {
    double amount;
    int places;
    bool roundInt;
    const char* expected;
};

// The places argument counts significant digits, not decimals: 1234 becomes 1.234 and with 3
// places gives 1.23K, while 12345678 gives 12.3M. 999999 is divided to 999.999 before it is
// rounded, hence 1000K rather than 1M. With roundInt the fraction is cut off, so 9.99 gives 9 and
// not 10.
TEST(FormatAmountTest, ShortensWithSuffixesAndTrimsZeros) {
    const FormatCase cases[] = {
        {1234, 3, false, "1.23K"},   {1500000, 3, false, "1.5M"},   {999, 3, false, "999"},
        {100, 3, false, "100"},  // no decimal mark: nothing is trimmed
        {0, 3, false, "0"},          {12.5, 3, false, "12.5"},      {9.99, 3, false, "9.99"},
        {9.99, 3, true, "9"},        {12345678, 3, false, "12.3M"}, {2500000000.0, 2, false, "2.5B"},
        {999999, 3, false, "1000K"},                             // rounding happens after the division
        {1234, 1, false, "1K"},      {1e42, 3, false, "1000D"},  // past the last suffix the number grows
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Utils::FormatAmount(c.amount, c.places, c.roundInt), c.expected)
            << c.amount << " with " << c.places << " places";
    EXPECT_EQ(Utils::FormatAmount(1234.f, 3), "1.23K");
    // Dividing infinity by a thousand leaves it infinite, so a loop that only waits for a small
    // enough amount would not finish. Just the return is checked, not the text.
    EXPECT_FALSE(Utils::FormatAmount(INFINITY, 3).empty());  // ends
}

TEST(UtilsTest, RomanNumbersUpToTenThenDigits) {
    EXPECT_EQ(Utils::RomanNumber(1), "I");
    EXPECT_EQ(Utils::RomanNumber(4), "IV");
    EXPECT_EQ(Utils::RomanNumber(9), "IX");
    EXPECT_EQ(Utils::RomanNumber(10), "X");
    EXPECT_EQ(Utils::RomanNumber(11), "11");
    EXPECT_EQ(Utils::RomanNumber(0), "0");
    EXPECT_EQ(Utils::RomanNumber(-3), "-3");
}

TEST(UtilsTest, BinearchFindsTheInputOfMonotonicFunctions) {
    // The arguments are the function, the wanted output, the lower and upper input and the
    // epsilon. Here x * x = 2 is searched between 0 and 2.
    float root = Utils::Binearch([](float x) { return x * x; }, 2.f, 0.f, 2.f, 1e-5f);
    EXPECT_NEAR(root, std::sqrt(2.f), 1e-4f);
    // The output falls as the input grows, so the search has to work out the direction itself: -x
    // = -0.25 is met at 0.25.
    double falling = Utils::Binearch([](double x) { return -x; }, -0.25, 0.0, 1.0, 1e-9);
    EXPECT_NEAR(falling, 0.25, 1e-8);
    // An epsilon of zero still ends.
    EXPECT_NEAR(Utils::Binearch([](float x) { return x; }, 0.5f, 0.f, 1.f, 0.f), 0.5f, 1e-6f);
}

TEST(ExtensionsTest, AtCappedClampsTheIndex) {
    std::vector<int> targets{3, 5, 8};
    EXPECT_EQ(Extensions::AtCapped(targets, 1), 5);
    // Index 7 is pulled back to 2, the last of three, and -2 below is raised to 0.
    EXPECT_EQ(Extensions::AtCapped(targets, 7), 8);
    EXPECT_EQ(Extensions::AtCapped(targets, -2), 3);
    EXPECT_EQ(Extensions::AtCapped(std::vector<int>{}, 0), 0) << "empty: logged, a default comes back";
}

TEST(ExtensionsTest, FoldsPickTheFirstOnTiesAndNothingFromEmpty) {
    struct Item {
        const char* name;
        int score;
    };
    // b and c share the highest score and d and e the lowest, so a fold that replaced its pick on
    // an equal score would return c and e.
    std::vector<Item> items{{"a", 2}, {"b", 7}, {"c", 7}, {"d", 1}, {"e", 1}};
    auto score = [](const Item& i) { return i.score; };
    EXPECT_STREQ(Extensions::Maximise(items, score)->name, "b");
    EXPECT_STREQ(Extensions::Minimise(items, score)->name, "d");
    EXPECT_EQ(Extensions::MaxValue(items, score), 7);
    std::vector<Item> none;
    // An empty input gives a result that tests false, so callers have to check it before they
    // dereference it.
    EXPECT_FALSE(Extensions::Maximise(none, score));
    EXPECT_FALSE(Extensions::Minimise(none, score));
    EXPECT_FALSE(Extensions::MaxValue(none, score));

    std::string folded = Extensions::LFold(items, std::string(">"),
                                           [](std::string acc, const Item& i) { return acc + i.name; });
    EXPECT_EQ(folded, ">abcde");
    std::vector<int> indices;
    Extensions::ForEach(items, [&](const Item&, int index) { indices.push_back(index); });
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4}));
}

// One target lies two levels below the root under b, the other three levels below under a. A
// breadth-first search would return the shallower one, so expecting the deeper one pins the order.
// The name mount is on the root as well as below a, which shows that the starting node is compared
// before its children.
TEST(ExtensionsTest, FindRecursiveIsDepthFirstAndChecksTheNodeItself) {
    Scene scene;
    GameObject* root = scene.CreateGameObject("mount");
    GameObject* a = scene.CreateGameObject("a", root->transform());
    GameObject* deep = scene.CreateGameObject("mount", a->transform());
    GameObject* b = scene.CreateGameObject("b", root->transform());
    GameObject* later = scene.CreateGameObject("target", b->transform());
    GameObject* earlier = scene.CreateGameObject("target", deep->transform());
    earlier->SetActive(false);
    EXPECT_EQ(Extensions::FindRecursive(root->transform(), "mount"), root->transform());
    EXPECT_EQ(Extensions::FindRecursive(a->transform(), "mount"), deep->transform());
    EXPECT_EQ(Extensions::FindRecursive(root->transform(), "target"), earlier->transform())
        << "the first child's subtree comes first, inactive or not";
    EXPECT_EQ(Extensions::FindRecursive(b->transform(), "target"), later->transform());
    EXPECT_EQ(Extensions::FindRecursive(root->transform(), "missing"), nullptr);
    EXPECT_EQ(Extensions::FindRecursive(nullptr, "mount"), nullptr);
}

TEST(RandomPicksTest, RandomElementCoversTheInputAndSurvivesEmpty) {
    Random::InitState(7);
    std::vector<std::string> names{"Ada", "Bo", "Cy"};
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 300; ++i) {
        const std::string* pick = Utils::RandomElement(names);
        ASSERT_NE(pick, nullptr);
        // The pick points into the vector itself, so subtracting the start of its data gives the
        // index.
        ++seen[pick - names.data()];
    }
    for (int n : seen)
        EXPECT_GT(n, 60);
    std::array<int, 2> pair{4, 5};
    int* p = Utils::RandomElement(pair);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(*p == 4 || *p == 5);
    std::vector<int> empty;
    EXPECT_EQ(Utils::RandomElement(empty), nullptr);
}

TEST(RandomPicksTest, ShufflesAndPermutationsKeepEveryElement) {
    Random::InitState(11);
    std::vector<int> sorted(20);
    std::iota(sorted.begin(), sorted.end(), 0);
    // Takes its argument by value because it sorts it, which leaves the shuffled vector as it was
    // for the later comparisons.
    auto isPermutation = [&](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v == sorted;
    };
    std::vector<int> perm = Utils::Permutation(20);
    EXPECT_TRUE(isPermutation(perm));
    EXPECT_NE(perm, sorted);
    std::vector<int> a = sorted, b = sorted;
    Utils::Shuffle(a);
    E::Shuffle(b);
    EXPECT_TRUE(isPermutation(a));
    EXPECT_TRUE(isPermutation(b));
    // Only a is compared with the sorted order, since E's shuffle does not draw from the generator
    // seeded above.
    EXPECT_NE(a, sorted);
    EXPECT_TRUE(Utils::Permutation(0).empty());

    // E's shuffle leaves the shared generator alone, so a seeded match stays the same.
    Random::InitState(3);
    // The first number after seeding with 3 is kept. If the shuffle below took even one draw from
    // the shared generator, the next number would be a later one of the sequence.
    int before = Random::Range(0, 1000000);
    Random::InitState(3);
    E::Shuffle(b);
    EXPECT_EQ(Random::Range(0, 1000000), before);
}

TEST(RandomPicksTest, CirclePointsAndRanges) {
    Random::InitState(5);
    for (int i = 0; i < 200; ++i) {
        Vector3 flat = Utils::RandomInCircle();
        EXPECT_EQ(flat.y, 0.f);
        EXPECT_LE(Magnitude(flat), 1.f + 1e-5f);
        Vector3 upright = Utils::RandomInCircleXY();
        // These points lie in the plane where x is zero, so it is x that is checked here and y in
        // the flat case above.
        EXPECT_NEAR(upright.x, 0.f, 1e-6f);
        EXPECT_LE(Magnitude(upright), 1.f + 1e-5f);
        double d = RandomExtended::Range(2.0, 3.0);
        EXPECT_GE(d, 2.0);
        EXPECT_LT(d, 3.0);
        // The upper bound is excluded for integers too, so only 0, 1 and 2 can come back.
        int k = RandomExtended::Range(0, 3);
        EXPECT_TRUE(k >= 0 && k < 3);
    }
    // seed 90: (90 mod 41) / 41 = 8/41 along x, turned 90 degrees about the vertical.
    Vector3 seeded = Utils::RandomInCircle(90);
    EXPECT_NEAR(Magnitude(seeded), 8.f / 41.f, 1e-5f);
    EXPECT_NEAR(seeded.x, 0.f, 1e-5f);
    EXPECT_EQ(Utils::RandomInCircle(90), seeded);
    // The double range is reproducible from the shared seed and advances the shared generator.
    Random::InitState(9);
    double first = RandomExtended::Range(0.0, 1.0);
    double second = RandomExtended::Range(0.0, 1.0);
    Random::InitState(9);
    EXPECT_EQ(RandomExtended::Range(0.0, 1.0), first);
    EXPECT_NE(first, second);
}

// Reports a box that the test sets by hand. It is taken as world space, so the position of the
// object is not added to it.
struct FakeMesh : Component, WorldBoundsSource {
    Bounds box;
    Bounds worldBounds() const override { return box; }
};

struct Marker : Component {
    float score = 0.f;
};

class SceneUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        Utils::ClearTimeouts();
    }
    // Camera views depend on the screen shape, so the size changed by ScreenShape must not leak
    // into later tests.
    void TearDown() override { Screen::SetSize(1280, 720); }
    Scene scene;
};

// The box around the mesh runs from (11, 0, -1) to (13, 2, 1). Adding the car's own position (10,
// 0, 0) moves only the lower x, from 11 to 10. With no renderer below, the result is a box of zero
// size.
TEST_F(SceneUtilsTest, GetBoundsEnclosesThePositionAndEveryRendererBelow) {
    GameObject* car = scene.CreateGameObject("car");
    car->transform()->SetPosition({10.f, 0.f, 0.f});
    EXPECT_EQ(Utils::GetBounds(car).extents, vec3::zero);
    GameObject* body = scene.CreateGameObject("body", car->transform());
    FakeMesh* mesh = body->AddComponent<FakeMesh>();
    mesh->box.center = {12.f, 1.f, 0.f};
    mesh->box.extents = {1.f, 1.f, 1.f};
    Bounds b = Utils::GetBounds(car);
    EXPECT_EQ(b.min(), Vector3(10.f, 0.f, -1.f));
    EXPECT_EQ(b.max(), Vector3(13.f, 2.f, 1.f));
}

TEST_F(SceneUtilsTest, IsSeenThroughTheMainCamera) {
    EXPECT_FALSE(Utils::IsSeen(vec3::zero)) << "no camera recorded yet";
    GameObject* cam = scene.CreateGameObject("camera");
    cam->AddComponent<Camera>();
    // Added after the camera, because the component records the main camera as it is created,
    // which the next line relies on.
    scene.CreateGameObject("utils")->AddComponent<Utils>();
    ASSERT_TRUE(Utils::mainCamera);
    // The camera stands at the origin and looks along positive z, so a point straight ahead is
    // visible and one 100 units to the side is not.
    EXPECT_TRUE(Utils::IsSeen(Vector3(0.f, 0.f, 10.f)));
    EXPECT_FALSE(Utils::IsSeen(Vector3(100.f, 0.f, 10.f)));
    // Dividing by two shrinks the point towards the lower left, so the right half stays in view.
    EXPECT_TRUE(Utils::IsSeen(Vector3(15.f, 0.f, 10.f), 2.f));
    EXPECT_FALSE(Utils::IsSeen(Vector3(15.f, 0.f, 10.f), 1.f));
    // The cast selects the overload for objects, and a missing object counts as not seen.
    EXPECT_FALSE(Utils::IsSeen(static_cast<GameObject*>(nullptr)));
    GameObject* target = scene.CreateGameObject("target");
    target->transform()->SetPosition({0.f, 0.f, 5.f});
    EXPECT_TRUE(Utils::IsSeen(target));
}

// Covers the opposite order of creation: the first query finds no camera, and that miss must not
// be remembered once one exists.
TEST_F(SceneUtilsTest, ACameraMadeAfterTheSchedulerWokeIsStillUsed) {
    scene.CreateGameObject("utils")->AddComponent<Utils>();
    EXPECT_FALSE(Utils::IsSeen(Vector3(0.f, 0.f, 10.f)));
    scene.CreateGameObject("camera")->AddComponent<Camera>();
    EXPECT_TRUE(Utils::IsSeen(Vector3(0.f, 0.f, 10.f)));
}

TEST_F(SceneUtilsTest, ScreenShape) {
    Screen::SetSize(1000, 2000);
    EXPECT_FLOAT_EQ(Utils::AspectRatio(), 0.5f);
    EXPECT_FALSE(E::IsShitPhoneX());
    // The ratio is height over width. 2436 / 1125 is about 2.165 and lies inside the range, while
    // 2.0 above and 2.2 below do not.
    Screen::SetSize(1125, 2436);  // 2.165
    EXPECT_TRUE(E::IsShitPhoneX());
    Screen::SetSize(1000, 2200);
    EXPECT_FALSE(E::IsShitPhoneX()) << "the bounds are excluded";
}

TEST_F(SceneUtilsTest, ClosestAndFitsOverTheSceneObjects) {
    auto make = [&](const char* name, float x, float score) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform()->SetPosition({x, 0.f, 0.f});
        go->AddComponent<Marker>()->score = score;
        return go;
    };
    make("a", 1.f, 5.f);
    make("b", 4.f, 9.f);
    make("c", 8.f, 9.f);
    make("d", -3.f, 1.f);
    // Turns a null result into a name, so a failed search shows as a mismatch instead of a crash.
    auto name = [](Marker* m) { return m ? m->gameObject()->name : std::string("none"); };
    // From x = 5 the distances are 4 for a, 1 for b, 3 for c and 8 for d. The filter on the next
    // line drops b and c, which leaves a as the nearest.
    EXPECT_EQ(name(Utils::Closest<Marker>({5.f, 0.f, 0.f})), "b");
    EXPECT_EQ(name(Utils::Closest<Marker>({5.f, 0.f, 0.f}, [](Marker* m) { return m->score < 9.f; })), "a");
    auto score = [](Marker* m) { return m->score; };
    EXPECT_EQ(name(Utils::HighestFit<Marker>(score)), "b") << "the first on ties";
    EXPECT_EQ(name(Utils::LowestFit<Marker>(score)), "d");
    // Without the filter d would win with score 1, but it stands at x = -3. Among the rest a has
    // the lowest score, 5.
    EXPECT_EQ(
        name(Utils::LowestFit<Marker>(score, [](Marker* m) { return m->transform()->position().x > 0; })),
        "a");
    EXPECT_EQ(Utils::Closest<Marker>(vec3::zero, Utils::None<Marker>()), nullptr);
    // The filter that accepts everything must not look inside its argument, so even null passes.
    EXPECT_TRUE(Utils::All<Marker>()(nullptr));
}

TEST_F(SceneUtilsTest, DestroyChildrenNowOrAtTheEndOfTheFrame) {
    GameObject* list = scene.CreateGameObject("list");
    for (int i = 0; i < 3; ++i)
        scene.CreateGameObject("row", list->transform());
    // With false the rows are only marked, so they still count as children until the end of the
    // frame is run. With true, further down, they are gone when the call returns.
    Utils::DestroyChildren(list, false);
    EXPECT_EQ(list->transform()->childCount(), 3);
    scene.RunEndOfFrame();
    EXPECT_EQ(list->transform()->childCount(), 0);
    for (int i = 0; i < 3; ++i)
        scene.CreateGameObject("row", list->transform());
    Utils::DestroyChildren(list->transform(), true);
    EXPECT_EQ(list->transform()->childCount(), 0);
    // Only the children go; the parent stays in the scene.
    EXPECT_NE(scene.Find("list"), nullptr);
}

}  // namespace
}  // namespace td
