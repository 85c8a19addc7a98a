// Remote configuration from a loopback server across launches: the server's values apply, persistent
// ones are stored, the last good document serves an offline start, and a damaged one changes nothing.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/data.h"
#include "foundation/remote_config.h"
#include "platform/engine.h"
#include "platform/headless/memory_preferences.h"
#include "platform/net/curl_http_client.h"
#include "platform/net/http_remote_config.h"
#include "platform/store/store_test_support.h"
#include "services/analytics_manager.h"
#include "support/loopback_server.h"

namespace td {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::LoopbackServer;

class HttpRemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Data::Bind(std::make_shared<MemoryPreferences>());
        Http::Bind(std::make_shared<CurlHttpClient>());
    }
    void TearDown() override {
        RemoteConfig::BindService(nullptr);
        RemoteConfig::ResetStatics();
        Http::Bind(nullptr);
        Data::Bind(nullptr);
    }

    // One launch: fetches from `url`, runs frames (sleeping a little between them, so answers come)
    // until the fetch routine has had its answer.
    void Launch(const std::string& url) {
        RemoteConfig::ResetStatics();
        auto service = std::make_shared<HttpRemoteConfig>(url, folder.path(), Http::shared(), 50ms);
        RemoteConfig::BindService(service);
        Time::Loop::Reset();
        Scene scene;
        Http::AttachTo(scene);
        scene.CreateGameObject("analytics")->AddComponent<AnalyticsManager>()->analyticsInitialized = true;
        RemoteConfig* config = scene.CreateGameObject("remoteConfig")->AddComponent<RemoteConfig>();
        Engine engine(scene);
        engine.RunVirtual(2, 0.05);
        for (int i = 0; i < 3000 && !config->fetchedCompleted; ++i) {
            engine.Frame(0.05);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(config->fetchedCompleted);
        status = service->lastFetchStatus();
    }

    test::TempDir folder;
    LastFetchStatus status = LastFetchStatus::None;
};

TEST_F(HttpRemoteConfigTest, ServerValuesApplyAndTheLastGoodDocumentServesOfflineStarts) {
    LoopbackServer server;
    const std::string good = R"({"RoundTime": 90, "PlayerKillGold": 15})";
    server.Set("/config", Answer{200, good});
    Launch(server.Url("/config"));
    EXPECT_TRUE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 90);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
    EXPECT_EQ(Data::GetInt("PlayerKillGold", -1), 15) << "persistent: stored";
    EXPECT_FALSE(Data::KeyExists("RoundTime"));
    EXPECT_EQ(test::ReadFile(folder / HttpRemoteConfig::kCacheFileName), good);
    EXPECT_EQ(server.ReceivedOn("/config").size(), 1u);

    // Damaged, refused or unreachable: the saved copy serves and stays as it was.
    const std::string gone = [] {
        LoopbackServer closed;
        return closed.Url("/config");
    }();
    server.Set("/broken", Answer{200, R"({"RoundTime": 30, )"});
    server.Set("/list", Answer{200, R"([1, 2, 3])"});
    server.Set("/refused", Answer{503, R"({"RoundTime": 30})"});
    server.Set("/slow", Answer{200, R"({"RoundTime": 30})", "application/json", 150ms});
    for (const std::string& url :
         {server.Url("/broken"), server.Url("/list"), server.Url("/refused"), gone, server.Url("/slow")}) {
        Launch(url);
        EXPECT_EQ(status, LastFetchStatus::Success) << url;
        EXPECT_EQ(RemoteConfig::roundTime.Value(), 90) << url;
        EXPECT_EQ(test::ReadFile(folder / HttpRemoteConfig::kCacheFileName), good) << url;
    }

    // A new good document replaces the copy; the stored persistent value still wins.
    server.Set("/config", Answer{200, R"({"RoundTime": 45, "PlayerKillGold": 20})"});
    Launch(server.Url("/config"));
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 45);
    EXPECT_EQ(RemoteConfig::playerKillGold.Value(), 15);
}

TEST_F(HttpRemoteConfigTest, WithoutAServerOrASavedCopyTheDefaultsStay) {
    const std::string gone = [] {
        LoopbackServer closed;
        return closed.Url("/config");
    }();
    Launch(gone);
    EXPECT_EQ(status, LastFetchStatus::Failure);
    EXPECT_FALSE(RemoteConfig::RemoteConfigLoaded);
    EXPECT_EQ(RemoteConfig::roundTime.Value(), 60);
    test::LogCapture log;
    Launch("ftp://127.0.0.1/config");
    EXPECT_EQ(status, LastFetchStatus::Failure);
    EXPECT_GE(log.Count("is not http or https"), 1u);
}

}  // namespace
}  // namespace td
