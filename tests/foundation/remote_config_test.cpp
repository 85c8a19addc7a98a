// Remote configuration across launches: defaults offline, persistent values kept for good, hostile or
// malformed remote values refused, and the fetch routine's waits and attempts on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "economy/shop_manager.h"
#include "foundation/coin_math.h"
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "foundation/utils.h"
#include "match/game_manager.h"
#include "match/map.h"
#include "platform/engine.h"
#include "platform/headless/memory_preferences.h"
#include "platform/local/file_remote_config.h"
#include "services/analytics_manager.h"
#include "ui/menu_screens.h"

namespace td {
namespace {

// A service under the test's control: counts fetches and completes when and where the test says.
struct ScriptedService : RemoteConfigService {
    // Atomic because one test calls Complete() from a second thread while the test's own thread
    // reads these two members.
    std::atomic<int> fetches{0};
    std::atomic<LastFetchStatus> status{LastFetchStatus::None};
    bool succeed = true;
    // When true, FetchAsync leaves the callback in pending until the test calls Complete() itself.
    // When false, the callback runs inside FetchAsync, before that call has returned to the fetch
    // routine.
    bool holdCompletion = false;
    // Held as text, whatever the kind of the key, so "75" for RoundTime still has to be converted
    // to a number by the reader.
    std::map<std::string, std::string> values;
    Completion pending;

    void FetchAsync(std::chrono::seconds cacheExpiration, Completion completion) override {
        EXPECT_EQ(cacheExpiration.count(), 0);
        ++fetches;
        pending = std::move(completion);
        if (!holdCompletion) Complete();
    }
    // The status is written before the callback runs, so whoever the callback wakes already finds
    // the result. std::exchange empties pending before the call, so a second Complete() changes
    // the status but does not run the same callback again.
    void Complete() {
        status = succeed ? LastFetchStatus::Success : LastFetchStatus::Failure;
        if (pending) std::exchange(pending, nullptr)();
    }
    LastFetchStatus lastFetchStatus() const override { return status; }
    bool Activate() override { return true; }
    // An absent key gives nullopt, which stands for a server that does not know the key, as
    // opposed to one that sends a bad value.
    std::optional<RemoteValue> GetValue(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return RemoteValue(it->second);
    }
};

// Preferences live in memory and are new for each test, but they outlast the launches within one
// test. That is what lets a test store a value in one Launch and look for it in the next.
class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        prefs = std::make_shared<MemoryPreferences>();
        Data::Bind(prefs);
        RemoteConfig::ResetStatics();
        // The process id and the test name together keep the folders apart when several test
        // processes run at the same time.
        dir = std::filesystem::temp_directory_path() /
              ("td_remote_config_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The sink captures this and appends to log, so it must be removed before the fixture is
        // destroyed; TearDown does that first.
        sink = Log::AddSink([this](LogLevel, const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        RemoteConfig::BindService(nullptr);
        RemoteConfig::ResetStatics();
        std::filesystem::remove_all(dir);
    }

    // Files are numbered so that a second launch in the same test reads its own file. The unnamed
    // ofstream is destroyed at the end of its statement, so the text is flushed and closed before
    // FileRemoteConfig gets the path.
    std::shared_ptr<RemoteConfigService> ServerFile(const std::string& json) {
        std::string path = (dir / ("server" + std::to_string(files++) + ".json")).string();
        std::ofstream(path) << json;
        return std::make_shared<FileRemoteConfig>(path);
    }

    // One launch of the game: a fresh scene with the analytics manager and the remote configuration,
    // run for `seconds` of game time. The statics stay as the launch left them.
    void Launch(std::shared_ptr<RemoteConfigService> service, float seconds = 5.f,
                const std::function<void(Scene&)>& prepare = nullptr) {
        // The statics are reset here but the preferences are not, which is how a new process on
        // the same device would find things. Resetting at the start rather than the end leaves the
        // values readable after Launch returns.
        RemoteConfig::ResetStatics();
        RemoteConfig::BindService(std::move(service));
        Time::Loop::Reset();
        Scene scene;
        scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
        // Called when AnalyticsManager exists but RemoteConfig does not yet. A test can therefore
        // change the analytics flags before the routine looks at them, or create further values
        // that join the coming read.
        if (prepare) prepare(scene);
        scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
        Engine engine(scene);
        // Frames are 0.05 s long, so the default 5 s is 100 frames and the 12 s used for the
        // analytics cases is 240.
        engine.RunVirtual(static_cast<long>(seconds / 0.05f), 0.05);
    }

    // Searches the lines of all launches since the test began, so a loop that checks one launch at
    // a time has to clear log first.
    bool Logged(const std::string& part) const {
        for (const std::string& line : log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<MemoryPreferences> prefs;
    std::filesystem::path dir;
    std::vector<std::string> log;
    int sink = 0;
    int files = 0;
};

TEST_F(RemoteConfigTest, FirstLaunchOfflineGivesTheDefaults) {
    EXPECT_EQ(static_cast<int32_t>(RemoteConfig::roundTime), 0) << "absent before start: reads as 0";
    EXPECT_FALSE(static_cast<bool>(RemoteConfig::proposeRate));
    // This service completes inside FetchAsync with Failure, so no time goes into waiting for an
    // answer and all the attempts fit in the 5 s of the launch.
    auto offline = std::make_shared<ScriptedService>();
    offline->succeed = false;
    Launch(offline);
    EXPECT_EQ(offline->fetches, 3) << "three attempts, then the routine ends";
    EXPECT_FALSE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 60);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 10);
    EXPECT_EQ(RemoteConfig::propKillGold.Value(), 3);
    EXPECT_EQ(RemoteConfig::chestCooldown.Value(), 4.f);
    EXPECT_EQ(RemoteConfig::powerupCoinsPrice.Value(), 200);
    EXPECT_EQ(RemoteConfig::largePendrixCounter.Value(), 5);
    EXPECT_TRUE(RemoteConfig::proposeRate);
    EXPECT_FALSE(RemoteConfig::smallPendrixFetchIOS);
    EXPECT_EQ(RemoteConfig::playerKillGold->ToString(), "10");
    EXPECT_EQ(RemoteConfig::chestCooldown->ToString(), "4");
    EXPECT_EQ(prefs->size(), 0u) << "defaults are never stored";
    // Every value of the table waits for a read that never came.
    EXPECT_EQ(RemoteConfig::ints.size() + RemoteConfig::floats.size() + RemoteConfig::bools.size() +
                  RemoteConfig::strings.size(),
              25u);

    // The default unreachable service behaves the same.
    Launch(nullptr);
    EXPECT_FALSE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 60);
}

// Two persistent keys of different kinds are stored beforehand, and the launch has no server. The
// values 12 and 1.5 can then come from nowhere but the store, while RoundTime falls back to its
// default of 60.
TEST_F(RemoteConfigTest, AStoredPersistentValueWinsEvenOffline) {
    Data::Set("PlayerKillGold", 12);
    Data::Set("CarCoinPriceMultipler", 1.5f);
    Data::Set("RoundTime", 5);  // not persistent: a stored copy means nothing to it
    Launch(nullptr);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 12);
    EXPECT_EQ(RemoteConfig::carCoinPriceMultipler.Value(), 1.5f);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 60);
}

TEST_F(RemoteConfigTest, APersistentValueKeepsTheFirstRemoteValueForGood) {
    // A value created by another component joins the same read.
    std::unique_ptr<RemoteConfigInt> carAds;
    // The value has to be created inside the launch: one made earlier would be registered before
    // ResetStatics ran. It is kept outside the lambda so that it can still be read once the scene
    // is gone.
    auto withCarAds = [&](Scene&) { carAds = std::make_unique<RemoteConfigInt>("CarAds", 5, true); };
    Launch(ServerFile(R"({"PlayerKillGold": 15, "CarAds": 8})"), 5.f, withCarAds);
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    // The fallback of -1 tells a missing key from a stored one, as no value used here is negative.
    EXPECT_EQ(Data::GetInt("PlayerKillGold", -1), 15);
    EXPECT_EQ(carAds->Value(), 8);
    EXPECT_EQ(Data::GetInt("CarAds", -1), 8);
    EXPECT_FALSE(Data::KeyExists("PropKillGold")) << "a value the server lacks is not stored";
    EXPECT_TRUE(Logged("\"PropKillGold\""));

    // Destroying the old object first makes the second launch build the value anew. It must then
    // find 8 in the store and hold on to it against the 2 that the server now sends.
    carAds.reset();
    Launch(ServerFile(R"({"PlayerKillGold": 20, "CarAds": 2})"), 5.f, withCarAds);
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    EXPECT_EQ(Data::GetInt("PlayerKillGold", -1), 15);
    EXPECT_EQ(carAds->Value(), 8);

    // Only a full reset of the store lets a new remote value in.
    Data::Reset();
    // With the store empty, PlayerKillGold is back in the state of a first launch, so the 20 that
    // was turned down a moment ago is accepted.
    carAds.reset();
    Launch(ServerFile(R"({"PlayerKillGold": 20})"));
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 20);
}

// GreedyAdAmount is read after Launch has destroyed the scene and its ShopManager, so the counts
// have to outlive the component that set them up.
TEST_F(RemoteConfigTest, TheShopsVideoCountsAreRemoteValuesKeptForGood) {
    auto withShop = [](Scene& scene) { scene.CreateGameObject("shop")->AddComponent<ShopManager>(); };
    Launch(nullptr, 5.f, withShop);
    EXPECT_EQ(ShopCarModel::GreedyAdAmount(), 5);
    EXPECT_EQ(ShopBowlerModel::GreedyAdAmount(), 5);
    EXPECT_FALSE(Data::KeyExists("CarAds")) << "an offline launch stores no default";
    EXPECT_FALSE(Data::KeyExists("BowlerAds"));

    // The server sends one of the two keys. BowlerAds stays at its default of 5 and is not stored,
    // which leaves it open for the 3 of the next launch, while CarAds is settled at 8.
    Launch(ServerFile(R"({"CarAds": 8})"), 5.f, withShop);
    EXPECT_EQ(ShopCarModel::GreedyAdAmount(), 8);
    EXPECT_EQ(ShopBowlerModel::GreedyAdAmount(), 5);
    EXPECT_EQ(Data::GetInt("CarAds", -1), 8);

    Launch(ServerFile(R"({"CarAds": 2, "BowlerAds": 3})"), 5.f, withShop);
    EXPECT_EQ(ShopCarModel::GreedyAdAmount(), 8) << "the first remote value stays";
    EXPECT_EQ(ShopBowlerModel::GreedyAdAmount(), 3);
}

TEST_F(RemoteConfigTest, RoundTimeTakesTheServerValueAtEveryLaunchWithoutBeingStored) {
    Launch(
        ServerFile(R"({"RoundTime": 90, "IsRateUsEnabled": false, "RateUsNoURL": "https://help.example"})"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 90);
    EXPECT_FALSE(RemoteConfig::proposeRate);
    EXPECT_EQ(RemoteConfig::rateUsSupportURL.Value(), "https://help.example");
    EXPECT_FALSE(Data::KeyExists("RoundTime"));
    EXPECT_FALSE(Data::KeyExists("IsRateUsEnabled"));

    // This server no longer mentions IsRateUsEnabled. As the key is not persistent, proposeRate
    // returns to its default of true instead of keeping the false of the launch before.
    Launch(ServerFile(R"({"RoundTime": 45})"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 45);
    EXPECT_TRUE(RemoteConfig::proposeRate);

    // Within one launch, a later scene's RemoteConfig keeps what was applied.
    Scene next;
    // Built by hand because Launch would reset the statics. If the new component set up the table
    // again, the round time would read 60 rather than 45.
    next.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
    Engine(next).RunVirtual(5, 0.05);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 45);
}

TEST_F(RemoteConfigTest, AnAbsurdRoundTimeIsRefused) {
    // The first three are integers outside the range for the key; the last two are not integers at
    // all. Either way the default of 60 stays, the key is named in the log, and the load as a
    // whole still counts as done.
    for (const char* bad : {"0", "-5", "100000", "\"90 seconds\"", "4.5"}) {
        log.clear();
        Launch(ServerFile(std::string(R"({"RoundTime": )") + bad + "}"));
        EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded) << bad;
        EXPECT_EQ(RemoteConfig::roundTime.Value(), 60) << bad;
        EXPECT_TRUE(Logged("\"RoundTime\"")) << bad;
    }
    // A long round is still accepted: 3600 passes where 100000 did not, so the refusals above do
    // not come from an overly tight limit.
    Launch(ServerFile(R"({"RoundTime": 3600})"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 3600);
}

TEST_F(RemoteConfigTest, AHostileCoinValueIsRefusedAndNotStored) {
    struct Case {
        const char* key;
        const char* bad;
        // Points at the static slot rather than at the value in it, so that c.slot->Value() reads
        // whatever the latest Launch put there.
        const RemoteConfigSlot<RemoteConfigInt>* slot;
        int32_t kept;
    };
    // The 2000000000 still fits in 32 bits, whose limit is 2147483647, so it has to be refused by
    // the range of the key and not by a failed conversion.
    const Case cases[] = {{"PlayerKillGold", "-50", &RemoteConfig::playerKillGold, 10},
                          {"PropKillGold", "2000000000", &RemoteConfig::propKillGold, 3},
                          {"PowerupCoinsPrice", "-1", &RemoteConfig::powerupCoinsPrice, 200},
                          {"PowerupAdQuantity", "-3", &RemoteConfig::powerupAdQuantity, 3}};
    for (const Case& c : cases) {
        log.clear();
        Launch(ServerFile(std::string("{\"") + c.key + "\": " + c.bad + "}"));
        EXPECT_EQ(c.slot->Value(), c.kept) << c.key;
        EXPECT_FALSE(Data::KeyExists(c.key)) << c.key << ": a later good value can still take its place";
        // The quotes are part of the search, so a longer key that merely contains this name does
        // not count as a match.
        EXPECT_TRUE(Logged(std::string("\"") + c.key + "\"")) << c.key;
    }
    Launch(ServerFile(R"({"PlayerKillGold": 0})"));
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 0) << "no reward at all is a fair setting";
}

TEST_F(RemoteConfigTest, AValueThatDoesNotConvertIsLoggedAndKeepsItsValue) {
    // Bad and good values share one file, to show that they are judged one by one. Numbers and
    // truth values written as text are acceptable when they convert, as "2.5" and "true" do; "nan"
    // is turned down although many float parsers would read it.
    Launch(ServerFile(R"({"PlayerKillGold": "lots", "ChestCooldown": "soon", "CarAdPriceMultipler": "nan",
                          "IsRateUsEnabled": "maybe", "GreedyUnlockAds": [1], "PropKillGold": 7,
                          "MapPriceMultipler": "2.5", "SmallAdFetchIOS": "true"})"));
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 10);
    EXPECT_EQ(RemoteConfig::chestCooldown.Value(), 4.f);
    EXPECT_EQ(RemoteConfig::carAdPriceMultipler.Value(), 1.f);
    EXPECT_TRUE(RemoteConfig::proposeRate);
    // The default here is 0, so the array [1] was not taken for its element.
    EXPECT_EQ(RemoteConfig::greedyUnlockAds.Value(), 0);
    EXPECT_FALSE(Data::KeyExists("PlayerKillGold"));
    for (const char* name : {"\"PlayerKillGold\" is missing as an integer",
                             "\"ChestCooldown\" is missing as a float", "\"CarAdPriceMultipler\"",
                             "\"IsRateUsEnabled\" is missing as a truth value", "\"GreedyUnlockAds\""})
        EXPECT_TRUE(Logged(name)) << name;
    // Good values beside the bad ones still apply.
    EXPECT_EQ(RemoteConfig::propKillGold.Value(), 7);
    EXPECT_EQ(RemoteConfig::mapPriceMultipler.Value(), 2.5f);
    // The default is false, so true shows that the text from the server was converted and applied.
    EXPECT_TRUE(RemoteConfig::smallPendrixFetchIOS);
}

TEST_F(RemoteConfigTest, TheRoutineWaitsForAnalyticsAndGivesUpWithoutThem) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> prepare;
        int fetches;
    };
    // The "ready" case fetches with the component left as it is, so the initialized flag must be
    // cleared here as well as the error set. The routine then sees a failure and ends without a
    // fetch.
    auto failing = [](Scene&) {
        AnalyticsManager::Instance->analyticsInitialized = false;
        AnalyticsManager::Instance->analyticsInitError = true;
    };
    // Readiness comes at 9.5 s of a 12 s run. The single fetch expected for this case shows that
    // the routine is still waiting that late, and that there is time left to apply the answer.
    auto late = [](Scene& scene) {
        AnalyticsManager::Instance->analyticsInitialized = false;
        scene.CreateGameObject("timer")->AddComponent<Utils>();
        Utils::SetTimeout([] { AnalyticsManager::Instance->analyticsInitialized = true; }, 9.5f);
    };
    // Destroyed at once rather than at the end of a frame, so the manager is already gone when
    // Launch adds RemoteConfig.
    auto absent = [](Scene& scene) { scene.DestroyImmediate(AnalyticsManager::Instance->gameObject()); };
    const Case cases[] = {{"ready", nullptr, 1},
                          {"error", failing, 0},
                          {"ready after 9.5 s", late, 1},
                          {"no analytics", absent, 0}};
    for (const Case& c : cases) {
        // Timeouts are static and outlive the scene. One left over from an earlier case could
        // otherwise run its callback against the AnalyticsManager of this one.
        Utils::ClearTimeouts();
        auto service = std::make_shared<ScriptedService>();
        // Differs from the default of 60, so the round time alone tells whether the answer of the
        // service was applied.
        service->values["RoundTime"] = "75";
        Launch(service, 12.f, c.prepare);
        EXPECT_EQ(service->fetches, c.fetches) << c.name;
        EXPECT_EQ(RemoteConfig::roundTime.Value(), c.fetches ? 75 : 60) << c.name;
    }
    Utils::ClearTimeouts();
}

TEST_F(RemoteConfigTest, ACompletionFromAnotherThreadIsAppliedByTheMainThread) {
    auto service = std::make_shared<ScriptedService>();
    service->holdCompletion = true;
    service->values["PlayerKillGold"] = "15";
    // Launch is of no use here because its scene and engine end with the call, and this test has
    // to run further frames after the service completes. SetUp has already reset the statics.
    RemoteConfig::BindService(service);
    Scene scene;
    scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
    scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
    Engine engine(scene);
    // 30 frames are 1.5 s. The count of one fetch shows that an unanswered attempt is waited for
    // and not followed by another.
    engine.RunVirtual(30, 0.05);
    ASSERT_EQ(service->fetches, 1) << "waits for the first fetch to complete";
    // join() makes sure that the callback has finished before the checks below. They therefore
    // show that it ran and still changed no value, rather than that it had not run yet.
    std::thread([&] { service->Complete(); }).join();
    EXPECT_FALSE(RemoteConfig::RemoteConfigLoaded) << "nothing is applied on the service thread";
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 10);
    // A single frame is enough for the main thread to notice the completed fetch and apply the
    // values.
    engine.RunVirtual(1, 0.05);
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    engine.RunVirtual(40, 0.05);
    EXPECT_EQ(service->fetches, 1) << "loaded: no further attempts";
}

TEST_F(RemoteConfigTest, DebugLogsAppliedFloatsTruthValuesAndTexts) {
    RemoteConfig::BindService(ServerFile(R"({"RoundTime": 90, "ChestCooldown": 2.5, "SmallAdFetchIOS": true,
                                             "RateUsNoURL": "https://help.example"})"));
    Scene scene;
    scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
    // The scene is built by hand because Launch gives no access to the component. The flag is set
    // before the first frame, so it is already on when the fetched values are applied.
    scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>()->debug = true;
    Engine engine(scene);
    engine.RunVirtual(5, 0.05);
    for (const char* line :
         {"ChestCooldown = 2.5", "SmallAdFetchIOS = True", "RateUsNoURL = https://help.example"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_FALSE(Logged("RoundTime = 90")) << "integers are applied without a debug line";
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 90);
}

// Every key the game reads from outside, as the live number it holds (texts: their length).
std::map<std::string, std::function<double()>> LiveValues() {
    std::map<std::string, std::function<double()>> live;
    // The lambda stored in the map keeps a plain pointer to the value now in the slot. A map is
    // therefore good for the current launch and has to be built again after the next ResetStatics,
    // as the test below does by calling LiveValues after each Launch.
    auto add = [&](const auto& slot) {
        auto* value = slot.get();
        live[value->Name] = [value] { return static_cast<double>(value->Value()); };
    };
    // One loop per kind, because a braced list needs elements of a single pointer type. Texts are
    // entered by hand further down, since a string cannot be cast to double.
    for (auto* slot :
         {&RemoteConfig::roundTime, &RemoteConfig::powerupCoinsPrice, &RemoteConfig::powerupAdQuantity,
          &RemoteConfig::playerKillGold, &RemoteConfig::propKillGold, &RemoteConfig::greedyUnlockAds,
          &RemoteConfig::constAdAmounts, &RemoteConfig::largePendrixCounter,
          &RemoteConfig::largePendrixAfterMatchFirstShow})
        add(*slot);
    for (auto* slot : {&RemoteConfig::chestCooldown, &RemoteConfig::carCoinPriceMultipler,
                       &RemoteConfig::carAdPriceMultipler, &RemoteConfig::bowlerCoinPriceMultipler,
                       &RemoteConfig::bowlerAdPriceMultipler, &RemoteConfig::mapPriceMultipler})
        add(*slot);
    for (auto* slot :
         {&RemoteConfig::proposeRate, &RemoteConfig::smallPendrixEnabled, &RemoteConfig::largePendrixEnabled,
          &RemoteConfig::smallPendrixFetchIOS, &RemoteConfig::smallPendrixFetchAndroid,
          &RemoteConfig::largePendrixSessionStartEnabled, &RemoteConfig::largePendrixShowAfterClick,
          &RemoteConfig::smallPendrixShowAfterClick})
        add(*slot);
    for (auto* slot : {&RemoteConfig::rateUsSupportURL, &RemoteConfig::rateUsAppStoreURL}) {
        auto* value = slot->get();
        live[value->Name] = [value] { return static_cast<double>(value->Value().size()); };
    }
    // The shop's own values, as the shop reads them once its scene is gone.
    live["CarAds"] = [] { return static_cast<double>(ShopCarModel::GreedyAdAmount()); };
    live["BowlerAds"] = [] { return static_cast<double>(ShopBowlerModel::GreedyAdAmount()); };
    return live;
}

TEST_F(RemoteConfigTest, HostileValuesForEveryKeyNeverPayOutWrapOrStay) {
    const std::string longText = "\"" + std::string(5000, 'x') + "\"";
    // Several of these would look harmless after a careless conversion: 4294967306 is 2^32 + 10
    // and would become 10 when cut to 32 bits, and -2147483649 would wrap to 2147483647. 1e-30 is
    // positive, yet as a price factor it would bring any price here down to nothing.
    const std::vector<std::string> hostile = {
        "-1",       "0",     "-2147483649", "4294967306", "99999999999", "1e30",
        "-1e30",    "1e-30", "\"NaN\"",     "\"-inf\"",   "\"lots\"",    "{\"a\": {\"b\": [1]}}",
        "[[[-5]]]", "true",  longText,      "100.5"};
    auto withShop = [](Scene& scene) { scene.CreateGameObject("shop")->AddComponent<ShopManager>(); };
    for (const std::string& value : hostile) {
        SCOPED_TRACE(value.substr(0, 40));
        // Persistent keys keep the first value they accept, so without this a value stored in an
        // earlier round would shield its key from the current one.
        Data::Reset();
        std::string file = "{";
        // Gives the same value to all keys of the table. The size is 1 while the text holds just
        // the opening brace, so the first key gets no comma: {"A": -1 and then , "B": -1 and so
        // on.
        for (const RemoteKeyRule& rule : RemoteConfig::Rules())
            file += (file.size() > 1 ? ", \"" : "\"") + std::string(rule.key) + "\": " + value;
        Launch(ServerFile(file + "}"), 5.f, withShop);
        ASSERT_TRUE(RemoteConfig::RemoteConfigLoaded);

        // Every value in use lies in its key's range, and a refused one left nothing on the device.
        for (const auto& [key, read] : LiveValues()) {
            // A null here means that the game reads a key for which no range is declared, so
            // nothing would check it.
            const RemoteKeyRule* rule = RemoteConfig::RuleFor(key);
            ASSERT_NE(rule, nullptr) << key;
            EXPECT_TRUE(rule->Allows(read())) << key << " = " << read();
        }
        for (const RemoteKeyRule& rule : RemoteConfig::Rules()) {
            if (!rule.persistent || !Data::KeyExists(std::string(rule.key))) continue;
            // A double holds each 32-bit integer and each float exactly, so the comparison with
            // the range is not blurred by rounding.
            const double stored = rule.kind == RemoteKind::Float ? Data::GetFloat(std::string(rule.key))
                                                                 : Data::GetInt(std::string(rule.key));
            EXPECT_TRUE(rule.Allows(stored)) << rule.key << " stored as " << stored;
        }

        // Prices stay prices and rewards stay rewards.
        ShopCarModel car;
        // Round base prices set by hand; the multipliers that survived this launch then act on
        // them when the prices are read.
        car.defaultCarPriceCoins = 1000;
        car.defaultCarPriceAds = 3;
        ShopBowlerModel ball;
        ball.defaultBowlerPriceCoins = 700;
        Map arena;
        arena.defaultPriceCoins = 500;
        // A car or ball priced 0 coins is not sold for coins (its button is hidden); an arena and the
        // powerups are always sold.
        EXPECT_GE(car.CarPriceCoins(), 0);
        EXPECT_GE(ball.BowlerPriceCoins(), 0);
        const int prices[] = {car.CarPriceCoins(), ball.BowlerPriceCoins(), arena.PriceCoins(),
                              PowerupShopScreen::PowerupCoinsPrice(), PowerupShopScreen::MultiplePrice()};
        for (int price :
             {arena.PriceCoins(), PowerupShopScreen::PowerupCoinsPrice(), PowerupShopScreen::MultiplePrice()})
            EXPECT_GE(price, 1);
        EXPECT_GE(RemoteConfig::playerKillGold.Value(), 0);
        EXPECT_GE(RemoteConfig::propKillGold.Value(), 0);

        // No purchase raises the balance; no reward wraps it.
        Scene scene;
        GameManager* gm = scene.CreateGameObject("gm")->AddComponent<GameManager>();
        for (int price : prices) {
            gm->totalPoints = 5000000;
            // Should a multiplier have produced a negative price, taking it would add coins, and
            // the balance would rise above 5000000.
            gm->TakeCoins(price);
            EXPECT_LE(gm->totalPoints, 5000000);
        }
        // Leaves room for 3 more coins. At the default reward of 10, five kills already come to
        // 50, so an unchecked 32-bit sum would turn negative and fail the last check. With a
        // reward of 0 the balance just stays where it is.
        gm->totalPoints = std::numeric_limits<int32_t>::max() - 3;
        gm->boostActiveTime = 10.f;
        for (int kill = 0; kill < 5; ++kill)
            gm->AddCoins(RemoteConfig::playerKillGold.Value());
        gm->AddFinalCoins(gm->currentPoints, "gameplay");
        EXPECT_GE(gm->totalPoints, std::numeric_limits<int32_t>::max() - 3);
    }
}

// The range check also covers what is read from the device. The launch is offline, so the defaults
// that appear in place of the four bad entries cannot have come from a server.
TEST_F(RemoteConfigTest, AStoredValueTheTableNowRefusesIsDroppedAtStart) {
    Data::Set("PowerupAdQuantity", 0);          // the pack that paid for itself
    Data::Set("MapPriceMultipler", -1.f);       // the arena that paid 500
    Data::Set("CarCoinPriceMultipler", 1e30f);  // the balance that wrapped
    Data::Set("BowlerAdPriceMultipler", 3);     // an integer where a float belongs
    Data::Set("PlayerKillGold", 15);            // a sound one stays
    Launch(nullptr);
    EXPECT_EQ(RemoteConfig::powerupAdQuantity.Value(), 3);
    EXPECT_EQ(RemoteConfig::mapPriceMultipler.Value(), 1.f);
    EXPECT_EQ(RemoteConfig::carCoinPriceMultipler.Value(), 1.f);
    EXPECT_EQ(RemoteConfig::bowlerAdPriceMultipler.Value(), 1.f);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    for (const char* key :
         {"PowerupAdQuantity", "MapPriceMultipler", "CarCoinPriceMultipler", "BowlerAdPriceMultipler"}) {
        EXPECT_FALSE(Data::KeyExists(key)) << key;
        // The longer text sets this message apart from the one about a refused remote value, which
        // names the key too.
        EXPECT_TRUE(Logged(std::string("\"") + key + "\" stored on this device")) << key;
    }
    EXPECT_TRUE(Logged("\"PowerupAdQuantity\" stored on this device as 0 is outside [1, 1000]"));
    // Dropped, the key takes the next sound remote value.
    Launch(ServerFile(R"({"PowerupAdQuantity": 4})"));
    // 4 is neither the default of 3 nor the dropped 0, so it must have come from the server.
    EXPECT_EQ(RemoteConfig::powerupAdQuantity.Value(), 4);
    EXPECT_EQ(Data::GetInt("PowerupAdQuantity", -1), 4);
}

TEST(CoinMath, BalancesAndCountersSaturateAtTheirLimits) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(coin_math::Add(kMax, 1), kMax);
    EXPECT_EQ(coin_math::Add(kMax - 1, 1), kMax);
    EXPECT_EQ(coin_math::Add(kMin, -1), kMin);
    // 5 plus the largest 64-bit number overflows even in 64 bits, so widening both sides before
    // adding is not enough to get this right.
    EXPECT_EQ(coin_math::Add(5, std::numeric_limits<int64_t>::max()), kMax);
    EXPECT_EQ(coin_math::Add(5, std::numeric_limits<int64_t>::min()), kMin);
    // 1073741824 * 4 is 2^32, which cut to 32 bits would be 0. The line below is -4294967292,
    // which would come out as 4.
    EXPECT_EQ(coin_math::Multiply(kMax / 2 + 1, 4), kMax);
    EXPECT_EQ(coin_math::Multiply(-(kMax / 2), 4), kMin);
    // 500 * 1e-9 rounds to 0 and is raised to 1. A base price of 0 is left alone, as the check
    // with a factor of 50 shows.
    EXPECT_EQ(coin_math::ScaledPrice(500, 1e-9f), 1) << "a sold item is never free";
    EXPECT_EQ(coin_math::ScaledPrice(500, 1.5f), 750);
    EXPECT_EQ(coin_math::ScaledPrice(0, 50.f), 0) << "not sold for coins stays so";
    EXPECT_EQ(coin_math::ScaledPrice(kMax, 100.f), kMax);

    // There is no fixture here, so the test binds its own store before GameManager is created and
    // unbinds it at the end.
    auto prefs = std::make_shared<MemoryPreferences>();
    Data::Bind(prefs);
    Scene scene;
    GameManager* gm = scene.CreateGameObject("gm")->AddComponent<GameManager>();
    gm->totalPoints = kMax - 10;
    gm->boostActiveTime = 5.f;
    gm->AddCoins(kMax);  // doubled by the boost
    EXPECT_EQ(gm->currentPoints, kMax);
    gm->AddFinalCoins(gm->currentPoints, "gameplay");
    EXPECT_EQ(gm->totalPoints, kMax);
    EXPECT_EQ(Data::GetInt("totalPoints"), kMax);
    EXPECT_EQ(Data::GetInt("MaxSC"), kMax);
    // The counter has room for 1 more while 100 are spent. It stops at its limit, yet the balance
    // still falls by the full 100.
    Data::Set("SpentSC", kMax - 1);
    gm->TakeCoins(100);
    EXPECT_EQ(gm->totalPoints, kMax - 100);
    EXPECT_EQ(Data::GetInt("SpentSC"), kMax);
    gm->TakeCoins(-500);  // a negative price pays nothing
    EXPECT_EQ(gm->totalPoints, kMax - 100);
    Data::Set("WinStreak", kMax);
    gm->SetWinStreak(coin_math::Add(gm->WinStreak(), 1));
    EXPECT_EQ(gm->WinStreak(), kMax);
    Data::Bind(nullptr);
}

}  // namespace
}  // namespace td
