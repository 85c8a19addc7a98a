// Service addresses and keys: empty as built, each later layer overriding the one before key by key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services_setup.h"
#include "content/game_data.h"
#include "platform/store/store_test_support.h"
#include "services/service_settings.h"

namespace td {
namespace {

const char* const kKeys[] = {"remoteConfigUrl",   "analyticsUrl",    "attributionUrl",   "socialUrl",
                             "connectivityUrl",   "promoStorageUrl", "privacyPolicyUrl", "adsAppKey",
                             "attributionDevKey", "storeId"};

TEST(ServiceSettings, TheBuiltInFileNamesEveryKeyAndPointsNowhere) {
    const nlohmann::json built = nlohmann::json::parse(test::ReadFile(GameDataPath("services.json")));
    for (const char* key : kKeys) {
        ASSERT_TRUE(built.contains(key)) << key;
        EXPECT_EQ(built[key], "") << key;
    }
}

TEST(ServiceSettings, TheDataFolderAndThenTheCommandLineOverrideKeyByKey) {
    test::TempDir data, other;
    test::WriteFile(data / "services.json",
                    R"({"analyticsUrl": "http://127.0.0.1:1/a", "storeId": "derby", "socialUrl": 7})");
    test::WriteFile(other / "mine.json", R"({"storeId": "mine", "connectivityUrl": "http://127.0.0.1:1/p"})");
    test::LogCapture log;
    LoadServiceSettings(GameDataDir(), data.path(), other / "mine.json");
    const ServiceSettings& s = ServiceSettings::Current();
    EXPECT_EQ(s.analyticsUrl(), "http://127.0.0.1:1/a");
    EXPECT_EQ(s.storeId(), "mine");
    EXPECT_EQ(s.connectivityUrl(), "http://127.0.0.1:1/p");
    EXPECT_EQ(s.socialUrl(), "");  // not text: ignored, with a line in the log
    EXPECT_EQ(s.remoteConfigUrl(), "");
    EXPECT_EQ(log.Count("\"socialUrl\""), 1u);

    // A damaged layer changes nothing; a missing one is skipped.
    test::WriteFile(data / "services.json", "{ broken");
    LoadServiceSettings(GameDataDir(), data.path(), "");
    EXPECT_EQ(ServiceSettings::Current().analyticsUrl(), "");
    ServiceSettings::SetCurrent({});
}

}  // namespace
}  // namespace td
