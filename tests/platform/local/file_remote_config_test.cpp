// A JSON file served as the remote configuration, and the choice of service the program makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/remote_config_setup.h"
#include "platform/local/file_remote_config.h"

namespace td {
namespace {

class FileRemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test runs going on at the same time out of each other's
        // files.
        dir =
            std::filesystem::temp_directory_path() / ("td_file_remote_config_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "config.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a fetch reads it.
    void Write(const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }
    // Fetches and reports whether the completion ran and what the status was.
    LastFetchStatus Fetch(FileRemoteConfig& config) {
        bool completed = false;
        // The lambda refers to a local variable, so the completion has to run before FetchAsync
        // returns, and the check below insists on that.
        config.FetchAsync(std::chrono::seconds(0), [&] { completed = true; });
        EXPECT_TRUE(completed);
        return config.lastFetchStatus();
    }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(FileRemoteConfigTest, ServesAFlatObjectOnceActivated) {
    Write(
        R"({"RoundTime": 90, "ChestCooldown": 2.5, "IsRateUsEnabled": false, "RateUsNoURL": "https://x.example",
              "Nested": {"a": 1}, "Nothing": null})");
    FileRemoteConfig config(path);
    EXPECT_EQ(config.lastFetchStatus(), LastFetchStatus::None);
    EXPECT_EQ(Fetch(config), LastFetchStatus::Success);
    // A successful fetch only stages the values. Until Activate is called, GetValue finds nothing
    // even for a key that is in the file.
    EXPECT_FALSE(config.GetValue("RoundTime")) << "fetched values wait for Activate";
    EXPECT_TRUE(config.Activate());
    EXPECT_EQ(config.GetValue("RoundTime")->LongValue(), 90);
    EXPECT_EQ(config.GetValue("ChestCooldown")->DoubleValue(), 2.5);
    // The key exists, but 2.5 is not a whole number, so the conversion gives nothing and does not
    // round to 2 or 3.
    EXPECT_FALSE(config.GetValue("ChestCooldown")->LongValue());
    EXPECT_EQ(config.GetValue("IsRateUsEnabled")->BooleanValue(), false);
    EXPECT_EQ(config.GetValue("RateUsNoURL")->StringValue(), "https://x.example");
    EXPECT_FALSE(config.GetValue("Nested")->LongValue());
    EXPECT_FALSE(config.GetValue("Nothing")->BooleanValue());
    EXPECT_FALSE(config.GetValue("Absent"));

    // A later failed fetch leaves the active values alone.
    Write("{not json");
    EXPECT_EQ(Fetch(config), LastFetchStatus::Failure);
    // Activate reports false when the last fetch brought nothing new, and the 90 activated earlier
    // stays in force.
    EXPECT_FALSE(config.Activate());
    EXPECT_EQ(config.GetValue("RoundTime")->LongValue(), 90);
}

TEST_F(FileRemoteConfigTest, ABadFileIsAFailedFetch) {
    // The last three texts are valid JSON, yet they fail like the broken ones because the top
    // level has to be an object.
    for (const char* text : {"", "{not json", "[1, 2]", "42", "\"text\""}) {
        Write(text);
        FileRemoteConfig config(path);
        EXPECT_EQ(Fetch(config), LastFetchStatus::Failure) << text;
        EXPECT_FALSE(config.Activate());
    }
    FileRemoteConfig missing((dir / "missing.json").string());
    EXPECT_EQ(Fetch(missing), LastFetchStatus::Failure);
    // A path that names a folder must end as a failed fetch, just as a missing file does.
    FileRemoteConfig folder(dir.string());
    EXPECT_EQ(Fetch(folder), LastFetchStatus::Failure);
}

TEST(RemoteValueTest, ConversionsTakeTheWholeTextOnly) {
    EXPECT_EQ(RemoteValue("-5").LongValue(), -5);
    // This is 2^32 + 15, so a conversion that passed through 32 bits would give 15.
    EXPECT_EQ(RemoteValue("4294967311").LongValue(), 4294967311LL);
    // Leading spaces and trailing characters are refused, not skipped. The last number is 2^63,
    // one more than a signed 64-bit integer can hold.
    for (const char* bad : {"", "12abc", " 12", "1.5", "9223372036854775808"})
        EXPECT_FALSE(RemoteValue(bad).LongValue()) << bad;
    EXPECT_EQ(RemoteValue("1e3").DoubleValue(), 1000.0);
    // The words for not-a-number and infinity are refused although the standard parsers accept
    // them, and 1e999 is refused because it overflows a double.
    for (const char* bad : {"nan", "inf", "1e999", "x"})
        EXPECT_FALSE(RemoteValue(bad).DoubleValue()) << bad;
    // Letter case does not matter, as "TRUE" here and "No" below show. A word outside both lists
    // gives no value at all instead of false.
    for (const char* yes : {"true", "TRUE", "1", "yes", "on"})
        EXPECT_EQ(RemoteValue(yes).BooleanValue(), true) << yes;
    for (const char* no : {"false", "0", "No", "off"})
        EXPECT_EQ(RemoteValue(no).BooleanValue(), false) << no;
    EXPECT_FALSE(RemoteValue("maybe").BooleanValue());
}

TEST(RemoteConfigSetupTest, AFileGivesTheFileServiceAndNothingGivesTheUnreachableOne) {
    auto file = MakeRemoteConfigService("/tmp/config.json");
    ASSERT_NE(dynamic_cast<FileRemoteConfig*>(file.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FileRemoteConfig*>(file.get())->path(), "/tmp/config.json");
    auto none = MakeRemoteConfigService("");
    ASSERT_NE(dynamic_cast<UnreachableRemoteConfig*>(none.get()), nullptr);
    bool completed = false;
    // This service also completes inside the call, so code that waits for a completion goes on at
    // once and finds the Failure status.
    none->FetchAsync(std::chrono::seconds(0), [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(none->lastFetchStatus(), LastFetchStatus::Failure);
}

}  // namespace
}  // namespace td
