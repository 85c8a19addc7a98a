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
#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "foundation/utils.h"
#include "platform/engine.h"
#include "platform/headless/memory_preferences.h"
#include "platform/local/file_remote_config.h"
#include "services/analytics_manager.h"

namespace td {
namespace {

// A service under the test's control: counts fetches and completes when and where the test says.
struct ScriptedService : RemoteConfigService {
    std::atomic<int> fetches{0};
    std::atomic<LastFetchStatus> status{LastFetchStatus::None};
    bool succeed = true;
    bool holdCompletion = false;
    std::map<std::string, std::string> values;
    Completion pending;

    void FetchAsync(std::chrono::seconds cacheExpiration, Completion completion) override {
        EXPECT_EQ(cacheExpiration.count(), 0);
        ++fetches;
        pending = std::move(completion);
        if (!holdCompletion) Complete();
    }
    void Complete() {
        status = succeed ? LastFetchStatus::Success : LastFetchStatus::Failure;
        if (pending) std::exchange(pending, nullptr)();
    }
    LastFetchStatus lastFetchStatus() const override { return status; }
    bool Activate() override { return true; }
    std::optional<RemoteValue> GetValue(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return RemoteValue(it->second);
    }
};

class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Loop::Reset();
        prefs = std::make_shared<MemoryPreferences>();
        Data::Bind(prefs);
        RemoteConfig::ResetStatics();
        dir = std::filesystem::temp_directory_path() /
              ("td_remote_config_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        sink = Log::AddSink([this](LogLevel, const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        RemoteConfig::BindService(nullptr);
        RemoteConfig::ResetStatics();
        std::filesystem::remove_all(dir);
    }

    std::shared_ptr<RemoteConfigService> ServerFile(const std::string& json) {
        std::string path = (dir / ("server" + std::to_string(files++) + ".json")).string();
        std::ofstream(path) << json;
        return std::make_shared<FileRemoteConfig>(path);
    }

    // One launch of the game: a fresh scene with the analytics manager and the remote configuration,
    // run for `seconds` of game time. The statics stay as the launch left them.
    void Launch(std::shared_ptr<RemoteConfigService> service, float seconds = 5.f,
                const std::function<void(Scene&)>& prepare = nullptr) {
        RemoteConfig::ResetStatics();
        RemoteConfig::BindService(std::move(service));
        Time::Loop::Reset();
        Scene scene;
        scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
        if (prepare) prepare(scene);
        scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
        Engine engine(scene);
        engine.RunVirtual(static_cast<long>(seconds / 0.05f), 0.05);
    }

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
    auto withCarAds = [&](Scene&) { carAds = std::make_unique<RemoteConfigInt>("CarAds", 5, true); };
    Launch(ServerFile(R"({"PlayerKillGold": 15, "CarAds": 8})"), 5.f, withCarAds);
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    EXPECT_EQ(Data::GetInt("PlayerKillGold", -1), 15);
    EXPECT_EQ(carAds->Value(), 8);
    EXPECT_EQ(Data::GetInt("CarAds", -1), 8);
    EXPECT_FALSE(Data::KeyExists("PropKillGold")) << "a value the server lacks is not stored";
    EXPECT_TRUE(Logged("\"PropKillGold\""));

    carAds.reset();
    Launch(ServerFile(R"({"PlayerKillGold": 20, "CarAds": 2})"), 5.f, withCarAds);
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    EXPECT_EQ(Data::GetInt("PlayerKillGold", -1), 15);
    EXPECT_EQ(carAds->Value(), 8);

    // Only a full reset of the store lets a new remote value in.
    Data::Reset();
    carAds.reset();
    Launch(ServerFile(R"({"PlayerKillGold": 20})"));
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 20);
}

TEST_F(RemoteConfigTest, TheShopsVideoCountsAreRemoteValuesKeptForGood) {
    auto withShop = [](Scene& scene) { scene.CreateGameObject("shop")->AddComponent<ShopManager>(); };
    Launch(nullptr, 5.f, withShop);
    EXPECT_EQ(ShopCarModel::GreedyAdAmount(), 5);
    EXPECT_EQ(ShopBowlerModel::GreedyAdAmount(), 5);
    EXPECT_FALSE(Data::KeyExists("CarAds")) << "an offline launch stores no default";
    EXPECT_FALSE(Data::KeyExists("BowlerAds"));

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

    Launch(ServerFile(R"({"RoundTime": 45})"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 45);
    EXPECT_TRUE(RemoteConfig::proposeRate);

    // Within one launch, a later scene's RemoteConfig keeps what was applied.
    Scene next;
    next.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
    Engine(next).RunVirtual(5, 0.05);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 45);
}

TEST_F(RemoteConfigTest, AnAbsurdRoundTimeIsRefused) {
    for (const char* bad : {"0", "-5", "100000", "\"90 seconds\"", "4.5"}) {
        log.clear();
        Launch(ServerFile(std::string(R"({"RoundTime": )") + bad + "}"));
        EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded) << bad;
        EXPECT_EQ(RemoteConfig::roundTime.Value(), 60) << bad;
        EXPECT_TRUE(Logged("\"RoundTime\"")) << bad;
    }
    Launch(ServerFile(R"({"RoundTime": 3600})"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 3600);
}

TEST_F(RemoteConfigTest, AHostileCoinValueIsRefusedAndNotStored) {
    struct Case {
        const char* key;
        const char* bad;
        const RemoteConfigSlot<RemoteConfigInt>* slot;
        int32_t kept;
    };
    const Case cases[] = {{"PlayerKillGold", "-50", &RemoteConfig::playerKillGold, 10},
                          {"PropKillGold", "2000000000", &RemoteConfig::propKillGold, 3},
                          {"PowerupCoinsPrice", "-1", &RemoteConfig::powerupCoinsPrice, 200},
                          {"PowerupAdQuantity", "-3", &RemoteConfig::powerupAdQuantity, 3}};
    for (const Case& c : cases) {
        log.clear();
        Launch(ServerFile(std::string("{\"") + c.key + "\": " + c.bad + "}"));
        EXPECT_EQ(c.slot->Value(), c.kept) << c.key;
        EXPECT_FALSE(Data::KeyExists(c.key)) << c.key << ": a later good value can still take its place";
        EXPECT_TRUE(Logged(std::string("\"") + c.key + "\"")) << c.key;
    }
    Launch(ServerFile(R"({"PlayerKillGold": 0})"));
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 0) << "no reward at all is a fair setting";
}

TEST_F(RemoteConfigTest, AValueThatDoesNotConvertIsLoggedAndKeepsItsValue) {
    Launch(ServerFile(R"({"PlayerKillGold": "lots", "ChestCooldown": "soon", "CarAdPriceMultipler": "nan",
                          "IsRateUsEnabled": "maybe", "GreedyUnlockAds": [1], "PropKillGold": 7,
                          "MapPriceMultipler": "2.5", "SmallAdFetchIOS": "true"})"));
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 10);
    EXPECT_EQ(RemoteConfig::chestCooldown.Value(), 4.f);
    EXPECT_EQ(RemoteConfig::carAdPriceMultipler.Value(), 1.f);
    EXPECT_TRUE(RemoteConfig::proposeRate);
    EXPECT_EQ(RemoteConfig::greedyUnlockAds.Value(), 0);
    EXPECT_FALSE(Data::KeyExists("PlayerKillGold"));
    for (const char* name : {"\"PlayerKillGold\" is missing as an integer",
                             "\"ChestCooldown\" is missing as a float", "\"CarAdPriceMultipler\"",
                             "\"IsRateUsEnabled\" is missing as a truth value", "\"GreedyUnlockAds\""})
        EXPECT_TRUE(Logged(name)) << name;
    // Good values beside the bad ones still apply.
    EXPECT_EQ(RemoteConfig::propKillGold.Value(), 7);
    EXPECT_EQ(RemoteConfig::mapPriceMultipler.Value(), 2.5f);
    EXPECT_TRUE(RemoteConfig::smallPendrixFetchIOS);
}

TEST_F(RemoteConfigTest, TheRoutineWaitsForAnalyticsAndGivesUpWithoutThem) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> prepare;
        int fetches;
    };
    auto failing = [](Scene&) {
        AnalyticsManager::Instance->analyticsInitialized = false;
        AnalyticsManager::Instance->analyticsInitError = true;
    };
    auto late = [](Scene& scene) {
        AnalyticsManager::Instance->analyticsInitialized = false;
        scene.CreateGameObject("timer")->AddComponent<Utils>();
        Utils::SetTimeout([] { AnalyticsManager::Instance->analyticsInitialized = true; }, 9.5f);
    };
    auto absent = [](Scene& scene) { scene.DestroyImmediate(AnalyticsManager::Instance->gameObject()); };
    const Case cases[] = {{"ready", nullptr, 1},
                          {"error", failing, 0},
                          {"ready after 9.5 s", late, 1},
                          {"no analytics", absent, 0}};
    for (const Case& c : cases) {
        Utils::ClearTimeouts();
        auto service = std::make_shared<ScriptedService>();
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
    RemoteConfig::BindService(service);
    Scene scene;
    scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>();
    scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
    Engine engine(scene);
    engine.RunVirtual(30, 0.05);
    ASSERT_EQ(service->fetches, 1) << "waits for the first fetch to complete";
    std::thread([&] { service->Complete(); }).join();
    EXPECT_FALSE(RemoteConfig::RemoteConfigLoaded) << "nothing is applied on the service thread";
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 10);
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
    scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>()->debug = true;
    Engine engine(scene);
    engine.RunVirtual(5, 0.05);
    for (const char* line :
         {"ChestCooldown = 2.5", "SmallAdFetchIOS = True", "RateUsNoURL = https://help.example"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_FALSE(Logged("RoundTime = 90")) << "integers are applied without a debug line";
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 90);
}

}  // namespace
}  // namespace td
