// The graphics level and the frame-rate benchmark: a machine that holds its frame rate keeps the high
// level, a slow one loses the second light and then drops to the low level for good; the settings
// toggle flips the level, shows its tick and is remembered after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "content/scene_look.h"
#include "content/screens_builder.h"
#include "presentation/benchmark.h"
#include "presentation/game_quality_settings.h"
#include "presentation/shadows_manager.h"
#include "scenarios/game_world.h"
#include "ui/small_dialogs.h"

namespace td {
namespace {

using testing_support::TempFolder;

// A scene with a kept quality component, a second light and the benchmark, on the virtual clock.
class BenchmarkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        OpenStores(folder.path);
        RenderQuality::Current() = RenderQuality{};
        sink = Log::AddSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        RenderQuality::Current() = RenderQuality{};
        CloseStores();
    }
    void Build() {
        GameObject* sun = scene.CreateGameObject("Sun");
        sun->AddComponent<Light>();
        fill = scene.CreateGameObject("Fill")->AddComponent<Light>();
        GameObject* q = scene.CreateGameObject("Quality");
        quality = q->AddComponent<GameQualitySettings>();
        shadows = q->AddComponent<ShadowsManager>();
        shadows->secondLight = fill;
    }
    // Runs `seconds` of real time with the frame time the pattern picks for the sample being taken.
    void Play(float seconds, const std::function<double(size_t sample)>& frameTime) {
        double left = seconds;
        while (left > 0) {
            double dt = frameTime(shadows->fpsList.size());
            engine.Frame(dt);
            left -= dt;
        }
    }
    bool Logged(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    TempFolder folder;
    Scene scene;
    Engine engine{scene};
    Light* fill = nullptr;
    GameQualitySettings* quality = nullptr;
    ShadowsManager* shadows = nullptr;
    std::vector<std::string> lines;
    int sink = 0;
};

TEST_F(BenchmarkTest, SteadyThirtyFramesKeepTheHighLevelAndTheLight) {
    Build();
    Play(20.f, [](size_t) { return 1.0 / 30.0; });
    EXPECT_TRUE(Logged("Started benchmark"));
    EXPECT_TRUE(Logged("MaxFps: 30 fpsOK: 30 fpsBad: 0 avg: 30")) << "samples: " << shadows->fpsList.size();
    EXPECT_TRUE(fill->enabled());
    EXPECT_TRUE(GameQualitySettings::isHigh);
    EXPECT_FALSE(Data::KeyExists("LOW") && Data::GetInt("LOW") == 1);
    EXPECT_FALSE(Data::KeyExists("player_changed_settings"));
    EXPECT_TRUE(RenderQuality::Current().shadows);
}

TEST_F(BenchmarkTest, ThreeSlowSamplesTurnTheLightOffAndFiveMoreDropTheLevelEarly) {
    Build();
    Play(5.f, [](size_t) { return 0.1; });  // 3 s of waiting, then four samples of 10 frames a second
    EXPECT_FALSE(fill->enabled());
    EXPECT_TRUE(GameQualitySettings::isHigh);
    Play(10.f, [](size_t) { return 0.1; });
    EXPECT_EQ(shadows->fpsList.size(), 8u) << "sampling stops at the drop";
    EXPECT_TRUE(shadows->disabledShadows);
    EXPECT_FALSE(GameQualitySettings::isHigh);
    EXPECT_EQ(Data::GetInt("LOW"), 1);
    EXPECT_EQ(Data::GetInt("disabled_shadows"), 1);
    EXPECT_EQ(Data::GetInt("player_changed_settings"), 1);
    EXPECT_FALSE(RenderQuality::Current().shadows) << "the low level is unlit, so shadows go too";
    EXPECT_EQ(RenderQuality::Current().pixelLightCount, 0);
    EXPECT_FALSE(Logged("MaxFps:"));
}

TEST_F(BenchmarkTest, ShortSlowRunsNeverFormARunButALowAverageDropsTheLevelAtTheEnd) {
    Build();
    // Two slow samples, one good, over and over: 20 slow at 20 and 10 good at 30, average 23.
    Play(20.f, [](size_t sample) { return sample % 3 == 2 ? 1.0 / 30.0 : 1.0 / 20.0; });
    EXPECT_TRUE(fill->enabled()) << "no run of three slow samples";
    EXPECT_TRUE(Logged("MaxFps: 30 fpsOK: 10 fpsBad: 20 avg: 23"));
    EXPECT_TRUE(shadows->disabledShadows);
    EXPECT_EQ(Data::GetInt("LOW"), 1);
}

TEST_F(BenchmarkTest, AStoredChoiceSkipsTheBenchmark) {
    Data::Set("player_changed_settings", 1);
    Build();
    Play(20.f, [](size_t) { return 0.1; });
    EXPECT_TRUE(Logged("ShadowsQuality - pomijam benchmark - save juz ustawiony"));
    EXPECT_FALSE(Logged("Started benchmark"));
    EXPECT_TRUE(shadows->fpsList.empty());
    EXPECT_TRUE(fill->enabled());
}

// A level given on the command line (as the frame benchmarks give it) is being measured: however slow
// the frames, the benchmark switches nothing and stores no choice.
TEST_F(BenchmarkTest, ALevelSetOnTheCommandLineIsLeftAloneBySlowFrames) {
    for (bool forcedLow : {false, true}) {
        SCOPED_TRACE(forcedLow ? "low" : "high");
        Scene forcedScene;
        Engine forcedEngine{forcedScene};
        RenderQuality::Current().lowOverride = forcedLow;
        Light* light = forcedScene.CreateGameObject("Fill")->AddComponent<Light>();
        GameObject* q = forcedScene.CreateGameObject("Quality");
        q->AddComponent<GameQualitySettings>();
        q->AddComponent<ShadowsManager>()->secondLight = light;
        for (int frame = 0; frame < 200; ++frame)
            forcedEngine.Frame(0.1);
        EXPECT_EQ(GameQualitySettings::isHigh, !forcedLow);
        EXPECT_TRUE(light->enabled());
        EXPECT_FALSE(Logged("Started benchmark"));
        for (const char* key : {"LOW", "player_changed_settings", "disabled_shadows"})
            EXPECT_FALSE(Data::KeyExists(key)) << key;
    }
}

TEST_F(BenchmarkTest, TheSamplerReportsEachAverageAndCarriesOnWhenAsked) {
    Build();
    auto* bench = scene.CreateGameObject("Bench")->AddComponent<Benchmark>();
    std::vector<int> reports;
    bench->StartCoroutine(
        bench->GetAverageFPS(2.f, 0.5f, 1.f, true, [&](int fps) { reports.push_back(fps); }));
    Data::Set("player_changed_settings", 1);  // keeps the shadow benchmark out of the way
    double t = 0;
    while (t < 5.2) {
        engine.Frame(1.0 / 40.0);
        t += 1.0 / 40.0;
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], 40);
}

// The settings toggle as a player uses it, and the stored choice after a restart.
TEST(QualityToggle, TheSettingsToggleSwitchesTheLevelShowsItsTickAndIsRememberedAfterARestart) {
    TempFolder folder;
    auto open = [&](testing_support::GameWorld& world) {
        SetUpSceneLook(*world.scene, DefaultContentDir());
        BuildScreens(*world.scene, DefaultContentDir());
        world.Run(3);
    };
    // Opens the settings from the menu and presses the quality toggle.
    auto toggle = [](testing_support::GameWorld& world) {
        if (!EventSystem::Instance->ClickByName("SettingsButton")) return false;
        world.Run(30);
        const bool clicked = EventSystem::Instance->ClickByName("QualityButton");
        world.Run(2);
        return clicked;
    };
    auto tick = [](testing_support::GameWorld& world) -> Image* {
        for (Image* i : world.scene->FindObjectsOfType<Image>(true))
            if (i->gameObject()->name == "QualityTick") return i;
        return nullptr;
    };
    {
        testing_support::WorldOptions o;
        o.dataDir = folder.path;
        testing_support::GameWorld world(o);
        open(world);
        ASSERT_NE(tick(world), nullptr);
        EXPECT_TRUE(tick(world)->enabled());
        EXPECT_TRUE(RenderQuality::Current().shadows);
        ASSERT_TRUE(toggle(world));
        EXPECT_FALSE(tick(world)->enabled());
        EXPECT_FALSE(RenderQuality::Current().shadows);
        EXPECT_EQ(RenderQuality::Current().pixelLightCount, 0);
        // The low level's cheaper look from data/scene_look.json: solid water, edges only on things
        // big enough to read, less smoke.
        EXPECT_FALSE(RenderQuality::Current().blendedWater);
        EXPECT_GT(RenderQuality::Current().outlineMinPixels, 0.f);
        EXPECT_LT(RenderQuality::Current().maxParticles, GameQualitySettings::i->highLook.maxParticles);
        EXPECT_EQ(Data::GetInt("LOW"), 1);
        EXPECT_EQ(Data::GetInt("player_changed_settings"), 1);
    }
    RenderQuality::Current() = RenderQuality{};
    {
        testing_support::WorldOptions o;
        o.dataDir = folder.path;
        testing_support::GameWorld world(o);
        open(world);
        EXPECT_FALSE(GameQualitySettings::isHigh);
        EXPECT_FALSE(tick(world)->enabled());
        EXPECT_FALSE(RenderQuality::Current().shadows);
        ASSERT_TRUE(toggle(world));
        EXPECT_TRUE(tick(world)->enabled());
        EXPECT_TRUE(RenderQuality::Current().shadows);
        EXPECT_TRUE(RenderQuality::Current().blendedWater);
        EXPECT_EQ(RenderQuality::Current().outlineMinPixels, 0.f);
        EXPECT_EQ(Data::GetInt("LOW"), 0);
    }
    RenderQuality::Current() = RenderQuality{};
}

}  // namespace
}  // namespace td
