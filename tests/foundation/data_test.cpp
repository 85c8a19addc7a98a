// Data keeps integers, floats and texts apart, answers defaults for what is missing, and reads back its
// own date-time text to the second.
#include "foundation/data.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/memory_preferences.h"

namespace td {
namespace {

using namespace std::chrono;

// Puts an empty in-memory store behind the static Data facade for each test and unbinds it
// afterwards, so no entry passes from one test to the next. The tests write and read through Data
// alone, which makes the kind of the stored value part of what they check.
class DataTest : public ::testing::Test {
  protected:
    void SetUp() override { Data::Bind(std::make_shared<MemoryPreferences>()); }
    void TearDown() override { Data::Bind(nullptr); }
};

TEST_F(DataTest, KindsAreKeptApartAndMissingValuesGiveTheDefault) {
    EXPECT_EQ(Data::GetInt("totalPoints", 0), 0);
    EXPECT_EQ(Data::GetInt("currentPlayerLevel", 1), 1);
    EXPECT_EQ(Data::GetString("selectedArena", "map01"), "map01");
    // The reads above returned defaults without storing them, so the key still does not exist.
    EXPECT_FALSE(Data::KeyExists("totalPoints"));

    // The type of the argument picks the kind of entry, hence the explicit int32_t here and the f
    // suffix on the next line.
    Data::Set("totalPoints", int32_t{250});
    Data::Set("volume", 0.25f);
    Data::Set("currentPlayerName", std::string("Ada"));
    Data::Set("selectedArena", "map03");
    EXPECT_EQ(Data::GetInt("totalPoints", 0), 250);
    EXPECT_FLOAT_EQ(Data::GetFloat("volume", 1.f), 0.25f);
    EXPECT_EQ(Data::GetString("currentPlayerName", "Player"), "Ada");
    EXPECT_EQ(Data::GetString("selectedArena", "map01"), "map03");

    // Another kind under the same key reads as missing.
    EXPECT_FLOAT_EQ(Data::GetFloat("totalPoints", -1.f), -1.f);
    EXPECT_EQ(Data::GetString("totalPoints", "none"), "none");
    // No conversion takes place: 0.25 is not cut to 0, the caller's default of 7 comes back.
    EXPECT_EQ(Data::GetInt("volume", 7), 7);
    EXPECT_EQ(Data::GetInt("currentPlayerName", 7), 7);

    // Writing another kind replaces the value.
    Data::Set("totalPoints", std::string("x"));
    // The old 250 is gone and not kept beside the text, so a key holds one kind at a time.
    EXPECT_EQ(Data::GetInt("totalPoints", 9), 9);
    EXPECT_EQ(Data::GetString("totalPoints", ""), "x");

    const char* absent = nullptr;
    Data::Set("selectedArena", absent);
    EXPECT_EQ(Data::GetString("selectedArena", ""), "map03") << "an absent value changes nothing";
}

// Truth values and doubles have no entry kind: owners convert them first, so such a call does not build.
template <typename T>
concept Storable = requires(T value) {
    // A requires expression only asks whether the call compiles; nothing is stored.
    Data::Set(std::string(), value);
};
// Both types convert implicitly to int32_t, so a plain overload would accept them quietly. These
// checks stop the build if that becomes possible.
static_assert(!Storable<bool> && !Storable<double>);
static_assert(Storable<int32_t> && Storable<float> && Storable<std::string> && Storable<const char*>);

TEST_F(DataTest, ResetRemovesEveryEntry) {
    Data::Set("totalPoints", int32_t{10});
    Data::Set("car_purchased@3", int32_t{1});
    Data::Set("RoundTime", 90.f);
    Data::Reset();
    EXPECT_FALSE(Data::KeyExists("totalPoints"));
    EXPECT_FALSE(Data::KeyExists("car_purchased@3"));
    // 90 was stored, so getting 60 back shows that floats are removed along with integers.
    EXPECT_EQ(Data::GetFloat("RoundTime", 60.f), 60.f);
    Data::DeleteKey("nothing");  // deleting a missing key is harmless
}

TEST_F(DataTest, UnboundFacadeKeepsValuesInMemory) {
    // Undoes the binding made in SetUp; the facade must then still offer a store of its own.
    Data::Bind(nullptr);
    Data::Set("sfxEnabled", int32_t{1});
    EXPECT_EQ(Data::GetInt("sfxEnabled", 0), 1);
    ASSERT_NE(Data::store(), nullptr);
    Data::Reset();
}

TEST_F(DataTest, DateTimeRoundTripsToTheSecond) {
    const DateTime fallback = Data::MinDateTime();
    // The moments cover a fraction of a second, a leap day, the epoch, a time before it and the
    // smallest value.
    const DateTime moments[] = {
        sys_days{2026y / December / 23} + 7h + 5min + 9s + 750ms,
        sys_days{2000y / February / 29} + 23h + 59min + 59s,
        sys_days{1970y / January / 1},
        sys_days{1969y / July / 20} + 20h + 17min,
        Data::MinDateTime(),
    };
    for (DateTime t : moments) {
        Data::SetDateTime("NextBoostTime", t);
        // The text has no fraction, so 07:05:09.750 comes back as 07:05:09.
        EXPECT_EQ(Data::GetDateTime("NextBoostTime", fallback), floor<seconds>(t)) << Data::FormatDateTime(t);
    }
    // One-digit parts are padded with zeros, so the text has a fixed width.
    EXPECT_EQ(Data::FormatDateTime(sys_days{2026y / March / 4} + 5h + 6min + 7s), "2026-03-04 05:06:07");
}

TEST_F(DataTest, EmptyOrUnparsableDateTimeGivesTheDefault) {
    // None of the texts below names this date, so a wrongly accepted one cannot pass for the
    // default.
    const DateTime fallback = sys_days{2024y / May / 1};
    EXPECT_EQ(Data::GetDateTime("NextBoostTime", fallback), fallback) << "missing";
    // Most entries break a single rule, such as month 13, 30 February, hour 24, a T as separator
    // or a trailing space. Nothing is carried over or trimmed: hour 24 does not become the next
    // day.
    const char* texts[] = {
        "",
        "tomorrow",
        "2026-13-01 00:00:00",
        "2026-02-30 10:00:00",
        "2026-02-03 24:00:00",
        "2026-02-03 10:60:00",
        "2026-02-03 10:00:60",
        "2026-02-03T10:00:00",
        "2026-02-03 10:00:00 ",
        "26-02-03 10:00:00",
        "2026-02-03 1a:00:00",
        "9999-12-31 23:59:59",  // beyond what a time point holds
        "12/23/2026 7:05:09 AM",
    };
    for (const char* text : texts) {
        // Stored as plain text, past SetDateTime, which is how a malformed value can get under the
        // key.
        Data::Set("NextBoostTime", text);
        EXPECT_EQ(Data::GetDateTime("NextBoostTime", fallback), fallback) << '"' << text << '"';
    }
    Data::Set("NextBoostTime", int32_t{5});
    EXPECT_EQ(Data::GetDateTime("NextBoostTime", fallback), fallback) << "an integer is not a date";
}

}  // namespace
}  // namespace td
