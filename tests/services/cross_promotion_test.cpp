// Cross-promotion: which promoted clip shows (least shown first), that names from the remote list never
// become paths outside the clip folders, the ten quiet seconds after start, a tap that opens only web
// addresses, and downloads from a loopback store that appear under their name only once whole and
// checked.
#include <gtest/gtest.h>

#include "support/file_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/remote_config.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/local/video_clips.h"
#include "platform/net/curl_http_client.h"
#include "platform/ui.h"
#include "services/ad_sets_manager.h"
#include "services/analytics_manager.h"
#include "services/pendrix_manager.h"
#include "services/remote_storage.h"
#include "support/loopback_server.h"
#include "ui/small_dialogs.h"

namespace td {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadAll;

class CrossPromotion : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("td-promo-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "builtin");
        fs::create_directories(dir / "downloads");
        clip = ReadAll(videotest::ShortClip());
        sink = Log::AddSink([this](LogLevel, const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        fs::remove_all(dir);
    }
    void Put(const std::string& folder, const std::string& name) {
        std::ofstream(dir / folder / name, std::ios::binary) << clip;
    }
    static SmallAdConfig Entry(const std::string& name, float priority,
                               const std::string& url = "https://a.test/") {
        return SmallAdConfig{"", priority, name, url, url};
    }
    fs::path dir;
    std::string clip, log;
    int sink = 0;
};

TEST_F(CrossPromotion, LeastShownFirstThenTheLowestPriority) {
    Put("builtin", "a.webm");
    Put("downloads", "b.webm");
    AdSetsManager sets((dir / "builtin").string(), (dir / "downloads").string());
    const std::vector<SmallAdConfig> list = {Entry("a.webm", 2), Entry("b.webm", 1),
                                             Entry("missing.webm", 0)};
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // Every choice parses the list anew: equal entries share their counter.
        const std::vector<SmallAdConfig> copy = list;
        auto e = sets.GetSmallAdConfig(copy, "");
        ASSERT_TRUE(e);
        shown.push_back(e->smallAdName);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"b.webm", "a.webm", "b.webm", "a.webm"}));
    // A placement picks its own entries only; a clip in both folders plays the built-in one.
    std::vector<SmallAdConfig> placed = {Entry("a.webm", 1)};
    placed[0].adPlacement = "menu";
    EXPECT_FALSE(sets.GetSmallAdConfig(placed, "shop"));
    EXPECT_TRUE(sets.GetSmallAdConfig(placed, "menu"));
    Put("downloads", "a.webm");
    sets.Rescan();
    EXPECT_EQ(sets.PathFor("a.webm"), (dir / "builtin" / "a.webm").string());
}

TEST_F(CrossPromotion, ANameFromTheListNeverBecomesAPathOutsideTheClipFolders) {
    for (const char* bad : {"../a.webm", "../../builtin/a.webm", "sub/a.webm", "sub\\a.webm", ".a.webm",
                            "a.mp4", "a.webm.exe", ".webm", "", "a..webm", "/tmp/a.webm"})
        EXPECT_FALSE(IsSafeClipName(bad)) << bad;
    for (const char* good : {"a.webm", "derby_loop_a.webm", "Game 2.webm"})
        EXPECT_TRUE(IsSafeClipName(good)) << good;

    // A clip sits one folder up: an entry reaching for it is skipped with a log line, and neither
    // chosen nor fetched.
    Put("builtin", "a.webm");
    fs::create_directories(dir / "builtin" / "inner");
    AdSetsManager sets((dir / "builtin" / "inner").string(), (dir / "downloads").string());
    const std::vector<SmallAdConfig> list = {Entry("../a.webm", 5)};
    EXPECT_FALSE(sets.GetSmallAdConfig(list, ""));
    EXPECT_NE(log.find("is not a clip name"), std::string::npos) << log;
    EXPECT_TRUE(sets.PathFor("../a.webm").empty());
    RemoteStorage storage("http://127.0.0.1:9");
    EXPECT_FALSE(sets.DownloadSmallAdSet(list, storage));
}

TEST_F(CrossPromotion, DownloadsLandUnderTheirNameOnlyOnceWholeAndChecked) {
    test::LoopbackServer server;
    server.Set("/store/PendrixAssets/smallAds/good.webm", test::Answer{200, clip, "video/webm"});
    server.Set("/store/PendrixAssets/smallAds/junk.webm",
               test::Answer{200, "<html>not a clip</html>", "text/html"});
    auto client = std::make_shared<CurlHttpClient>();
    Http::Bind(client);
    auto storage = std::make_shared<RemoteStorage>(server.Url("/store/"));
    ASSERT_TRUE(storage->enabled());
    AdSetsManager sets((dir / "builtin").string(), (dir / "downloads").string());
    // The highest priority missing clip comes first, one per fetch.
    const std::vector<SmallAdConfig> list = {Entry("junk.webm", 1), Entry("good.webm", 3),
                                             Entry("gone.webm", 2)};
    const fs::path good = dir / "downloads" / "good.webm";
    ASSERT_TRUE(sets.DownloadSmallAdSet(list, *storage));
    EXPECT_FALSE(fs::exists(good)) << "nothing appears before the download is done";
    ASSERT_TRUE(test::WaitFor([&] { return !storage->busy(); }, [&] { Http::client().DeliverFinished(); }));
    EXPECT_TRUE(fs::exists(good));
    EXPECT_EQ(ReadAll(good.string()), clip);
    sets.Rescan();
    EXPECT_TRUE(sets.IsAvailable("good.webm"));

    // A missing file (404) and a file that is no clip leave nothing behind.
    for (const char* name : {"gone.webm", "junk.webm"}) {
        ASSERT_TRUE(sets.DownloadSmallAdSet({Entry(name, 1)}, *storage));
        ASSERT_TRUE(
            test::WaitFor([&] { return !storage->busy(); }, [&] { Http::client().DeliverFinished(); }));
    }
    EXPECT_EQ(storage->completed(), 1);
    EXPECT_EQ(storage->failed(), 2);
    for (const auto& e : fs::directory_iterator(dir / "downloads"))
        EXPECT_EQ(e.path().filename(), "good.webm") << "left behind: " << e.path();
    EXPECT_NE(log.find("is not a clip the game plays"), std::string::npos) << log;
    for (const auto& r : server.Received())
        EXPECT_EQ(r.path.rfind("/store/PendrixAssets/smallAds/", 0), 0u) << r.path;
    Http::Bind(nullptr);

    // Without a store address nothing is asked at all.
    EXPECT_FALSE(RemoteStorage("").enabled());
    EXPECT_FALSE(RemoteStorage("file:///etc/").enabled());
}

// The manager on a small menu: a play button on a canvas, the view beside it.
class PromoMenu : public CrossPromotion {
  protected:
    void SetUp() override {
        CrossPromotion::SetUp();
        Time::Loop::Reset();
        Screen::SetSize(1280, 720);
        RemoteConfig::ResetStatics();
        Put("builtin", "a.webm");
        Put("builtin", "b.webm");
        std::ofstream(dir / "list.json") << R"json({"SmallAdsConfigs": [
            {"adPlacement": "", "setPriority": 1, "smallAdName": "a.webm", "androidStoreURL": "https://a.test/"},
            {"adPlacement": "", "setPriority": 2, "smallAdName": "b.webm", "androidStoreURL": "javascript:alert(1)"}]})json";
        scene = std::make_unique<Scene>("menu");
        engine = std::make_unique<Engine>(*scene);
        GameObject* canvas = scene->CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>()->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
        play = scene->CreateGameObject("PlayButton", canvas->transform());
        auto* rt = play->AddComponent<RectTransform>();
        rt->sizeDelta = Vector2(200.f, 80.f);
        GameObject* container = scene->CreateGameObject("SmallPromoAd", play->transform());
        container->AddComponent<RectTransform>();
        GameObject* pic = scene->CreateGameObject("Picture", container->transform());
        pic->AddComponent<RectTransform>();
        view = container->AddComponent<SmallPendrixAd>();
        view->_container = container;
        view->_clip_player = pic->AddComponent<VideoPlayer>();
        view->_url_player = container->AddComponent<VideoPlayer>();
        view->picture = pic->AddComponent<Image>();
        container->SetActive(false);
        // The services are ready and the remote values are in, with their defaults.
        GameObject* services = scene->CreateGameObject("Services");
        services->AddComponent<AnalyticsManager>()->analyticsInitialized = true;
        RemoteConfig::smallPendrixEnabled.Create("SmallPendrixEnabled", true, false);
        RemoteConfig::smallPendrixShowAfterClick.Create("SmallPendrixShowAfterClick", true, false);
        RemoteConfig::smallPendrixFetchAndroid.Create("SmallAdFetchAndroid", false, false);
        RemoteConfig::RemoteConfigLoaded = true;
        manager = scene->CreateGameObject("PendrixManager")->AddComponent<PendrixManager>();
        manager->_smallPendrixAd = view;
        manager->playButton = rt;
        manager->builtInFolder = (dir / "builtin").string();
        manager->downloadFolder = (dir / "downloads").string();
        manager->defaultAdsPath = (dir / "list.json").string();
        WebLink::launcher = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
    }
    void TearDown() override {
        WebLink::launcher = nullptr;
        engine.reset();
        scene.reset();
        RemoteConfig::ResetStatics();
        CrossPromotion::TearDown();
    }
    void Seconds(double s) { engine->RunVirtual(static_cast<long>(s * 60 + 0.5), 1.0 / 60.0); }
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Engine> engine;
    GameObject* play = nullptr;
    SmallPendrixAd* view = nullptr;
    PendrixManager* manager = nullptr;
    std::vector<std::string> opened;
};

TEST_F(PromoMenu, QuietForTenSecondsThenBesideTheVisiblePlayButtonInTurn) {
    // The remote list is empty: the built-in one serves.
    Seconds(12.0);
    EXPECT_TRUE(manager->active);
    EXPECT_FALSE(view->running) << "visible from the start: nothing until the button's visibility changes";
    play->SetActive(false);
    Seconds(0.5);
    play->SetActive(true);
    Seconds(0.5);
    ASSERT_TRUE(view->running);
    EXPECT_EQ(view->_config.smallAdName, "a.webm");
    EXPECT_TRUE(view->_container->activeSelf());
    // It plays on past the clip's end (it loops) while the button stays; the clock waits for the
    // decoder, so wait for the pictures in real time.
    int loops = 0;
    view->_clip_player->loopPointReached.push_back([&](VideoPlayer&) { ++loops; });
    ASSERT_TRUE(test::WaitFor([&] { return loops >= 2; },
                              [&] {
                                  Seconds(0.1);
                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              }));
    EXPECT_TRUE(view->running);
    EXPECT_GE(view->_clip_player->framesShown(), 2 * videotest::kShortClipFrames);
    // Hidden with the button; back with the other entry.
    play->SetActive(false);
    Seconds(0.2);
    EXPECT_FALSE(view->running);
    EXPECT_TRUE(view->_clip_player->texture()->pixels.empty()) << "a hidden view holds no picture";
    play->SetActive(true);
    Seconds(0.2);
    ASSERT_TRUE(view->running);
    EXPECT_EQ(view->_config.smallAdName, "b.webm");

    // A tap on an entry whose address is no web address opens nothing, and hides the view.
    view->AdClicked();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(view->running);
    EXPECT_TRUE(manager->smallAdWasClicked);
    play->SetActive(false);
    Seconds(0.2);
    play->SetActive(true);
    Seconds(0.2);
    ASSERT_TRUE(view->running) << "shown again after a tap (SmallPendrixShowAfterClick defaults to true)";
    EXPECT_EQ(view->_config.smallAdName, "a.webm");
    view->AdClicked();
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.test/"});
}

TEST_F(PromoMenu, AButtonOffScreenCountsAsHidden) {
    Seconds(11.0);
    play->SetActive(false);
    Seconds(0.2);
    play->SetActive(true);
    Seconds(0.2);
    ASSERT_TRUE(view->running);
    play->GetComponent<RectTransform>()->anchoredPosition = Vector2(700.f, 0.f);  // half past the right edge
    Seconds(0.2);
    EXPECT_FALSE(view->running);
}

}  // namespace
}  // namespace td
