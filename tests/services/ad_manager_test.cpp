// Rewarded videos: whatever order the provider's events arrive in, one show gives one result, at the
// moment the table of orders says, and the game's sound is paused for the show and always comes back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/match_events.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/scripted_ads.h"
#include "services/ad_manager.h"

namespace td {
namespace {

using Event = ScriptedAds::Event;
using Step = ScriptedAds::Step;

class AdManagerTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        Time::Loop::Reset();
        audio = std::make_shared<HeadlessAudio>();
        Audio::Bind(audio);
        ads = std::make_shared<ScriptedAds>();
        AdManager::BindProvider(ads);
        AdManager::clearVideoAdFinishAction();
        scene = std::make_unique<Scene>("ads");
        engine = std::make_unique<Engine>(*scene);
        manager = scene->CreateGameObject("AdManager")->AddComponent<AdManager>();
        manager->appKey = "0a1b2c3d";
        engine->RunVirtual(1, kFrame);
    }
    void TearDown() override {
        engine.reset();
        scene.reset();
        AdManager::BindProvider(nullptr);
        AdManager::clearVideoAdFinishAction();
        Audio::Bind(nullptr);
    }
    double Now() const { return Time::realtimeSinceStartup(); }
    void Seconds(double s) { engine->RunVirtual(static_cast<long>(s / kFrame + 0.5), kFrame); }

    // Shows through the contract and records every result with the seconds since the show.
    bool Show(const std::string& placement = "play_revive") {
        shownAt = Now();
        return AdManager::ShowWithHandler(placement, [this](bool r) {
            results.push_back({r, Now() - shownAt});
        });
    }

    struct Result {
        bool earned;
        double after;
    };
    std::shared_ptr<HeadlessAudio> audio;
    std::shared_ptr<ScriptedAds> ads;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
    AdManager* manager = nullptr;
    std::vector<Result> results;
    double shownAt = 0;
};

TEST_F(AdManagerTest, EveryOrderOfEventsGivesOneResultAtItsMoment) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::optional<bool> earned;  // nothing: no result at all
        double at;                   // seconds after the show
    };
    const std::vector<Case> cases = {
        {"rewarded, closed", {{Event::Opened, 0}, {Event::Rewarded, 0.3}, {Event::Closed, 0.4}}, true, 0.4},
        {"closed, rewarded 0.2 s later",
         {{Event::Opened, 0}, {Event::Closed, 0.3}, {Event::Rewarded, 0.5}},
         true,
         0.5},
        {"ended, closed, no rewarded", {{Event::Ended, 0.2}, {Event::Closed, 0.3}}, true, 0.8},
        {"closed, nothing else", {{Event::Opened, 0}, {Event::Closed, 0.3}}, false, 0.8},
        {"show failed, closed", {{Event::ShowFailed, 0.1}, {Event::Closed, 0.2}}, false, 0.2},
        // A network that never closes a failed show: the answer comes anyway, after the close wait.
        {"show failed, no close", {{Event::ShowFailed, 0.1}}, false, 0.6},
        {"rewarded 0.7 s after the close", {{Event::Closed, 0.3}, {Event::Rewarded, 1.0}}, false, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        ads->scripts = {c.script};
        ASSERT_TRUE(Show());
        EXPECT_TRUE(audio->masterMute()) << "the game's sound pauses for the show";
        Seconds(2.0);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].earned, *c.earned);
        EXPECT_NEAR(results[0].after, c.at, 0.05);
        EXPECT_FALSE(audio->masterMute()) << "and always comes back";
        EXPECT_FALSE(manager->IsVideoShowing());
        EXPECT_EQ(AdManager::videoAdFinishCount(), 0u) << "the handler removed itself";
    }
    EXPECT_EQ(ads->appKey, "0a1b2c3d");
}

TEST_F(AdManagerTest, AHandlerThatStaysRegisteredIsStillAnsweredOncePerShow) {
    // The powerup shop's kind of handler: added without removing itself. A late rewarded event after
    // the close fallback answered must not grant the reward a second time.
    int granted = 0, calls = 0;
    AdManager::AddVideoAdFinish([&](bool r) {
        ++calls;
        if (r) ++granted;
    });
    ads->scripts = {{{Event::Ended, 0.1}, {Event::Closed, 0.2}, {Event::Rewarded, 1.2}}};
    manager->showRewardedVideo("powerup");
    Seconds(2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(granted, 1);
    // The next show answers again.
    ads->scripts = {{{Event::Rewarded, 0.1}, {Event::Closed, 0.2}}};
    manager->showRewardedVideo("powerup");
    Seconds(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(granted, 2);
}

TEST_F(AdManagerTest, TwoHandlersWithoutAClearAreBothCalledWithTheSameResult) {
    std::vector<bool> a, b;
    AdManager::AddVideoAdFinish([&](bool r) { a.push_back(r); });
    AdManager::AddVideoAdFinish([&](bool r) { b.push_back(r); });
    ads->scripts = {{{Event::Rewarded, 0.1}, {Event::Closed, 0.2}}};
    manager->showRewardedVideo("");
    Seconds(1.0);
    EXPECT_EQ(a, std::vector<bool>{true});
    EXPECT_EQ(b, std::vector<bool>{true});
    EXPECT_EQ(ads->placements, std::vector<std::string>{""}) << "an empty placement shows without one";
}

TEST_F(AdManagerTest, FakeAdsSucceedAtOnceWithoutTheProvider) {
    manager->fakeAds = true;
    ads->available = false;
    EXPECT_TRUE(manager->isRewardedVideoAvailable(true));
    ASSERT_TRUE(Show("multi_coins"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].earned);
    EXPECT_TRUE(ads->placements.empty());
    EXPECT_FALSE(audio->masterMute());
}

TEST_F(AdManagerTest, NoVideoMeansNoShowAndSoundTheGameMutedStaysMuted) {
    ads->available = false;
    EXPECT_FALSE(Show());
    EXPECT_FALSE(RewardedVideo::Available());
    EXPECT_TRUE(ads->placements.empty());
    // Sound the game had already muted is not switched back on by the show's end.
    ads->available = true;
    audio->SetMasterMute(true);
    ads->scripts = {{{Event::Rewarded, 0.1}, {Event::Closed, 0.2}}};
    ASSERT_TRUE(RewardedVideo::Show("booster", [&](bool r) { results.push_back({r, 0}); }));
    Seconds(1.0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(audio->masterMute());
}

}  // namespace
}  // namespace td
