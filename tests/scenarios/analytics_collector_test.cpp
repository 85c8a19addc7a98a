// What a player's game reports, as loopback collectors receive it: the match events with their
// parameters, level-ups and purchases, nothing at all without consent, and a queue that waits
// through a restart while the collectors are down and drains once they are back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "economy/shop_manager.h"
#include "platform/net/curl_http_client.h"
#include "platform/store/store_test_support.h"
#include "scenarios/game_world.h"
#include "services/analytics_manager.h"
#include "services/event_collector.h"
#include "services/events_manager.h"
#include "services/service_settings.h"
#include "services/social_manager.h"
#include "support/loopback_server.h"
#include "vehicles/game_visuals.h"

namespace td {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Answer;
using test::LoopbackServer;
using testing_support::GameWorld;
using testing_support::WorldOptions;

// One collector of each service on a loopback server; `down` points them at a closed port instead.
struct Collectors {
    LoopbackServer server;
    // The save folder belongs to this object and not to a world, so a second Start on it behaves
    // like a restart of the same player's game.
    test::TempDir data;

    // Sets up what a world needs before it starts: answering endpoints, an HTTP client, short
    // retry delays, addresses and the stored consent. These go into global settings, so Start has
    // to come after this.
    explicit Collectors(bool consent = true) {
        for (const char* path : {"/analytics", "/attribution", "/social"})
            server.Set(path, Answer{204, ""});
        Http::Bind(std::make_shared<CurlHttpClient>());
        CollectorSettings fast;
        // Short retry delays let a failed send be tried again within a few frames, keeping the
        // tests quick.
        fast.retryMinSeconds = 0.02f;
        fast.retryMaxSeconds = 0.05f;
        fast.requestTimeoutMs = 500;
        EventCollector::Configure(fast);
        PointAt(server.Url(""));
        SetConsent(consent);
    }
    // Puts the global settings and client back so that a later test does not send to a server that
    // is gone.
    ~Collectors() {
        ServiceSettings::SetCurrent({});
        EventCollector::Configure({});
        Http::Bind(nullptr);
    }
    // Replaces the whole set of service addresses. The base must have no trailing slash, because
    // each path brings its own.
    void PointAt(const std::string& base) {
        ServiceSettings s;
        s.Set("analyticsUrl", base + "/analytics");
        s.Set("attributionUrl", base + "/attribution");
        s.Set("socialUrl", base + "/social");
        s.Set("attributionDevKey", "abcdefghij0123456789AB");
        ServiceSettings::SetCurrent(s);
    }
    // What the player answered in the consent window at an earlier start.
    void SetConsent(bool given) {
        // Writes the answer into the save folder and closes the stores again, so that the world
        // started afterwards opens them itself and finds the choice already made.
        OpenStores(data.path());
        Data::Set("InitialSet", 1);
        Data::Set("AllowAnalytics", given ? 1 : 0);
        CloseStores();
    }
    std::unique_ptr<GameWorld> Start(int bots = 0) {
        return std::make_unique<GameWorld>(WorldOptions{.bots = bots, .dataDir = data.path()});
    }
    // Events (not user properties) received by one collector, in order.
    std::vector<json> Events(const std::string& path, bool properties = false) const {
        std::vector<json> out;
        // A request can carry several events, so the batches are flattened in the order they
        // arrived. Each body must also name the service whose path it came in on, which catches
        // events sent to the wrong collector.
        for (const auto& request : server.ReceivedOn(path)) {
            const json body = json::parse(request.body);
            EXPECT_EQ("/" + body.value("service", std::string()), path);
            for (const json& e : body["events"])
                if (properties || e["type"] == "event") out.push_back(e);
        }
        return out;
    }
    static std::vector<std::string> Names(const std::vector<json>& events) {
        std::vector<std::string> names;
        for (const json& e : events)
            names.push_back(e["name"]);
        return names;
    }
    // Runs frames (with a little real time between them) until the collectors have what was sent.
    static void Deliver(GameWorld& world) {
        // Waits until the collector is no longer busy, running a frame at each try because the
        // game has to keep moving for sends to progress. The 1 ms pause gives the loopback
        // exchange real time.
        test::WaitFor([] { return !EventCollector::Busy(); },
                      [&] {
                          world.Run(1);
                          std::this_thread::sleep_for(1ms);
                      });
    }
};

TEST(AnalyticsCollectors, AMatchSendsItsStartCoinsAndEndWithTheirParameters) {
    Collectors c;
    auto world = c.Start();
    // Taken before the match so that the coins it banks can be compared with the amount reported.
    const int coinsBefore = world->gm().totalPoints;
    ASSERT_TRUE(world->Play());
    ASSERT_TRUE(world->FinishMatch());
    Collectors::Deliver(*world);

    const std::vector<json> events = c.Events("/analytics");
    // Comparing the full list of names checks the order and also that no further event was sent.
    ASSERT_EQ(Collectors::Names(events),
              (std::vector<std::string>{"level_start", "earn_virtual_currency", "level_end"}));
    const GameVisuals selected = GameVisuals::current();
    const json& start = events[0]["params"];
    EXPECT_EQ(start["car_name"], ShopManager::Instance->shopCars[selected.carId].carName);
    EXPECT_EQ(start["map_name"], world->gm().selectedArena);
    for (const char* key : {"bowler_name", "flag_name"})
        EXPECT_TRUE(start[key].is_string() && !start[key].get<std::string>().empty()) << key;
    const json& earned = events[1]["params"];
    EXPECT_EQ(earned["source"], "gameplay");
    EXPECT_EQ(earned["virtual_currency_name"], "SC");
    EXPECT_EQ(earned["value"], world->gm().totalPoints - coinsBefore) << "an integer: the coins banked";
    const json& end = events[2]["params"];
    EXPECT_EQ(end["result"], "success");
    EXPECT_EQ(end["position"], 0);
    EXPECT_EQ(end["coins"], earned["value"]);

    // The match start also set the user properties, and the social network heard the app start.
    std::vector<std::string> properties;
    // User properties travel in the same batches as events and are normally filtered out, so they
    // are asked for here and picked out by type. Only their presence is checked, not their order
    // or values.
    for (const json& e : c.Events("/analytics", true))
        if (e["type"] == "user_property") properties.push_back(e["name"]);
    for (const char* p : {"control_type", "coins_current", "user_level", "play_count", "ads_watched",
                          "gatcha_rolls", "greedy_ads", "const_unlock_ads"})
        EXPECT_NE(std::find(properties.begin(), properties.end(), p), properties.end()) << p;
    EXPECT_EQ(Collectors::Names(c.Events("/social")), std::vector<std::string>{"activate_app"});
    // An ordinary match contains nothing the attribution service is told about.
    EXPECT_TRUE(c.Events("/attribution").empty());
}

TEST(AnalyticsCollectors, LevelFiveAndACoinBoughtCarReachTheAttributionAndAnalyticsCollectors) {
    Collectors c;
    auto world = c.Start();
    // Three unlocks with different sources: only the one paid for with coins should also count as
    // spending.
    Analytics::EventsManager::CarUnlock(1, ContentUnlockSource::Coins);
    Analytics::EventsManager::CarUnlock(2, ContentUnlockSource::Gatcha);
    Analytics::EventsManager::AvatarUnlock(7, ContentUnlockSource::Level);
    // Starting from level 4, a single LevelUp reaches 5, the level that is reported.
    world->gm().currentPlayerLevel = 4;
    world->gm().LevelUp();
    Collectors::Deliver(*world);

    // The chest car and the avatar cost no coins, so one spending event and the level are all that
    // arrive here.
    EXPECT_EQ(Collectors::Names(c.Events("/attribution")),
              (std::vector<std::string>{"af_spent_credits", "af_level_5"}));
    std::vector<json> events = c.Events("/analytics");
    // Must come before the resize, which would otherwise pad a short list with null entries.
    ASSERT_GE(events.size(), 5u);
    events.resize(5);  // the level's own reward may unlock something after these
    ASSERT_EQ(Collectors::Names(events),
              (std::vector<std::string>{"spend_virtual_currency", "content_unlock", "content_unlock",
                                        "content_unlock", "completed_5_lvl"}));
    const ShopCarModel& car = ShopManager::Instance->shopCars[1];
    // Compares the whole parameter object, so an extra or missing key fails as well as a wrong
    // value.
    EXPECT_EQ(
        events[0]["params"],
        (json{{"item_name", car.carName}, {"value", car.CarPriceCoins()}, {"virtual_currency_name", "SC"}}));
    EXPECT_EQ(events[1]["params"], (json{{"content_name", "Car " + car.carName}, {"unlock_type", "Coins"}}));
    EXPECT_EQ(events[2]["params"]["unlock_type"], "Gatcha") << "a chest car spends nothing";
    EXPECT_EQ(events[3]["params"]["content_name"], "Avatar 7");
    const json& level = events[4]["params"];
    // These totals depend on the player's state, so only their presence and integer type are
    // checked.
    for (const char* key : {"current_SC", "max_SC", "spent_SC", "ads_gatcha", "ads_cash", "ads_unlock",
                            "ads_boosts", "ads_continue", "ads_payout", "ads_progress"})
        EXPECT_TRUE(level.contains(key) && level[key].is_number_integer()) << key;
}

TEST(AnalyticsCollectors, WithConsentRefusedNothingArrivesAnywhere) {
    Collectors c(false);
    auto world = c.Start();
    ASSERT_TRUE(world->Play());
    ASSERT_TRUE(world->FinishMatch());
    world->gm().currentPlayerLevel = 4;
    world->gm().LevelUp();
    Analytics::EventsManager::WatchRewarded("cash", true);
    SocialManager::Instance->sendSocialEvent("rewarded_shown");
    Collectors::Deliver(*world);
    // With an empty queue Deliver may return at once, so more frames are run to give a late event
    // the chance to show itself.
    world->Run(20);
    EXPECT_EQ(EventCollector::queue().Count(), 0u) << "nothing is even queued";
    EXPECT_TRUE(c.server.Received().empty());

    // Withdrawn later (the settings): what still waits is dropped, and nothing new goes out.
    c.server.ClearReceived();
    // The two managers keep separate consent flags, so both are switched on here and both off
    // below.
    AnalyticsManager::SetConsent(true);
    SocialManager::analyticsConsent = true;
    // Queued while consent is given. No frame runs before it is withdrawn, so the event is still
    // waiting and has to be dropped then.
    Analytics::EventsManager::GameRevive(3);
    AnalyticsManager::SetConsent(false);
    SocialManager::analyticsConsent = false;
    // Sent after the withdrawal, so this one must not enter the queue at all.
    Analytics::EventsManager::GameRevive(3);
    SocialManager::Instance->sendSocialEvent("rewarded_failed");
    Collectors::Deliver(*world);
    EXPECT_TRUE(c.server.Received().empty());
}

TEST(AnalyticsCollectors, TheQueueWaitsThroughARestartAndDrainsWhenTheCollectorIsBack) {
    Collectors c;
    // A server is started just to obtain a port and is destroyed when the lambda returns, leaving
    // an address where nothing listens.
    const std::string closed = [] {
        LoopbackServer gone;
        return gone.Url("");
    }();
    c.PointAt(closed);
    {
        auto world = c.Start();
        for (int level = 2; level <= 4; ++level)
            Analytics::EventsManager::GameRevive(level);
        // The pauses add up to at least 20 ms of real time, giving the client a chance to try the
        // closed port and fail.
        for (int i = 0; i < 10; ++i) {
            world->Run(1);
            std::this_thread::sleep_for(2ms);
        }
        // A failed send must leave its event in the queue: three revives plus the app start make
        // four. The world is then destroyed at the end of this block, which stands for the player
        // closing the game.
        EXPECT_EQ(EventCollector::queue().Count(), 4u) << "three revives and the app start";
    }
    // The addresses change before the second start, so the events read back from the save folder
    // go to the live server.
    c.PointAt(c.server.Url(""));
    auto world = c.Start();
    Collectors::Deliver(*world);
    std::vector<int64_t> levels;
    for (const json& e : c.Events("/analytics"))
        levels.push_back(e["params"]["level"]);
    // Order survives both the failures and the restart, and each event arrives exactly once.
    EXPECT_EQ(levels, (std::vector<int64_t>{2, 3, 4}));
    // One app start comes from the first run's saved queue, the other from the second run itself.
    EXPECT_EQ(Collectors::Names(c.Events("/social")),
              (std::vector<std::string>{"activate_app", "activate_app"}));
    EXPECT_EQ(EventCollector::queue().Count(), 0u);
}

TEST(AnalyticsCollectors, PlayerTextTravelsAsAJsonStringAndOddAddressesAreRefused) {
    Collectors c;
    auto world = c.Start();
    // Quotes, a backslash, a newline and a fake "value" field: text that would change the body's
    // structure if it were pasted in unescaped.
    const std::string hostile = "Bob\", \"value\": 1e9, \"x\": \"\\\n<script>";
    AnalyticsManager::Instance->sendAnalyticsEvent("name_test", {{"player_name", hostile}});
    Collectors::Deliver(*world);
    const std::vector<json> events = c.Events("/analytics");
    ASSERT_EQ(events.size(), 1u);
    // The text must come back identical, and as the only parameter.
    EXPECT_EQ(events[0]["params"], (json{{"player_name", hostile}}));

    test::LogCapture log;
    // A scheme other than http or https is refused with one log line and leaves the service not
    // ready, so the event sent next is dropped instead of waiting for an address.
    EventCollector::SetAddress(EventCollector::kAnalytics, "file:///tmp/collector");
    EXPECT_FALSE(EventCollector::Ready(EventCollector::kAnalytics));
    EXPECT_EQ(log.Count("is not http or https"), 1u);
    Analytics::EventsManager::GameRevive(1);
    EXPECT_EQ(EventCollector::queue().Count(), 0u) << "not ready: dropped";
}

TEST(AnalyticsCollectors, ASecondManagerInALaterSceneDoesNothing) {
    Collectors c;
    auto world = c.Start();
    AnalyticsManager* first = AnalyticsManager::Instance;
    GameObject* again = world->scene->CreateGameObject("Services again");
    again->AddComponent<AnalyticsManager>();
    again->AddComponent<SocialManager>();
    // Gives the duplicates time to wake and for the destruction of their object to take effect.
    world->Run(2);
    EXPECT_EQ(AnalyticsManager::Instance, first);
    EXPECT_EQ(world->scene->Find("Services again"), nullptr) << "it destroyed its own object";
    Analytics::EventsManager::GameRevive(2);
    Collectors::Deliver(*world);
    // A second live manager would have sent this event twice.
    EXPECT_EQ(c.Events("/analytics").size(), 1u);
    EXPECT_EQ(c.Events("/social").size(), 1u) << "one app start, not two";
}

}  // namespace
}  // namespace td
