// The one JSON reader: hostile text (too deep, too large, broken) is refused before any recursive walk,
// and records read by declaration keep their defaults for what is missing, mistyped or out of range,
// with one log line naming the file and the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/json_reader.h"

namespace td {
namespace {

// Small records, broken texts and temporary files are fed to the JSON reader, and the tests check
// what it accepts, what it leaves alone and what it logs. Tyre, Kart and Offer declare their
// fields with a macro that ties each one to a key, and their member initialisers are the defaults
// that stay when a value does not fit. Stall has no such declaration and is filled only by copying
// from an Offer. Log lines are caught by a sink that lives as long as a Lines object, and a
// FileScope supplies the file name those lines mention.
struct Tyre {
    float grip = 0.5f;
    int pressure = 30;
};
TD_JSON_FIELDS(Tyre, grip, pressure)

struct Kart {
    std::string name = "kart";
    float mass = 2.f;
    int seats = 1;
    bool electric = false;
    Vector3 size{1.f, 2.f, 3.f};
    Color paint = Color::FromHex(0x102030);
    Tyre tyre;
    std::vector<Tyre> spares;
};
TD_JSON_FIELDS(Kart, name, mass, seats, electric, size, paint, tyre, spares)

enum class Gear { Low, High };
// The names are the texts accepted for the enum, and the log line for an unknown one lists them in
// this order.
TD_JSON_ENUM(Gear, {"low", Gear::Low}, {"high", Gear::High})

// A record whose keys in the file differ from some of its field names.
struct Offer {
    std::string name = "offer";
    int price = 10;
    Gear gear = Gear::Low;
    std::array<float, 2> span{0.f, 1.f};
};
// The pair gives the key first and the field second: the text's priceCoins fills price, and a key
// called price is not read.
TD_JSON_FIELDS(Offer, name, (priceCoins, price), gear, span)

// What an offer tunes: fields of the same names.
struct Stall {
    std::string name;
    int price = 0;
    Gear gear = Gear::High;
    std::array<float, 2> span{};
    int visitors = 3;
};

// Collects log lines from its construction to its destruction. The sink holds a pointer to this
// object, so it must not be copied or moved.
struct Lines {
    std::vector<std::string> lines;
    // Declared after the list, so the list exists before the first line can arrive. The destructor
    // removes the sink before the list is destroyed.
    int sink = Log::AddSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    ~Lines() { Log::RemoveSink(sink); }
};

TEST(JsonReader, RefusesTextTooDeepTooLargeOrBroken) {
    // Walking 100000 levels by recursion could use up the stack, so this text has to be refused
    // before such a walk begins.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The limit is inclusive: 64 levels pass and 65 do not.
    const std::string at64 = std::string(64, '[') + std::string(64, ']');
    const std::string at65 = std::string(65, '[') + std::string(65, ']');
    struct Case {
        std::string text;
        const char* why;  // null: accepted
    };
    // An escaped quote does not end a string, so the brackets after it are still text. The last
    // case is a valid string whose two quotes take it past kMaxBytes, so only its size can be the
    // reason for refusal.
    const Case cases[] = {
        {"{\"a\": " + deep + "}", "nested too deeply"},
        {at65, "nested too deeply"},
        {at64, nullptr},
        {"{\"text\": \"" + std::string(200, '[') + "\"}", nullptr},  // brackets in a text are no nesting
        {"{\"text\": \"\\\"[[[\"}", nullptr},
        {"{\"a\": [1, 2", "not valid JSON"},
        {"", "not valid JSON"},
        {"\"" + std::string(json_reader::kMaxBytes, 'x') + "\"", "larger than"},
    };
    for (const Case& c : cases) {
        // Some of these texts have 200000 characters or more, so the trace shows only the start.
        SCOPED_TRACE(c.text.substr(0, 40));
        std::string why;
        const auto parsed = json_reader::Parse(c.text, &why);
        EXPECT_EQ(parsed.has_value(), c.why == nullptr);
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(JsonReader, FilesAreNamedInTheirOneLogLine) {
    // The process id keeps test runs that happen at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("td_json_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string deep = (dir / "deep.json").string(), list = (dir / "list.json").string(),
                      good = (dir / "good.json").string(), missing = (dir / "missing.json").string();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before they are read.
    std::ofstream(deep) << "{\"a\": " << std::string(5000, '{') << std::string(5000, '}') << "}";
    std::ofstream(list) << "[1]";
    std::ofstream(good) << "{\"a\": 1}";
    Lines log;
    // Three different failures: nesting too deep, a root that is a list instead of an object, and
    // no file at all. Each must give one line, and the good file none.
    EXPECT_FALSE(json_reader::ReadObjectFile(deep));
    EXPECT_FALSE(json_reader::ReadObjectFile(list));
    EXPECT_FALSE(json_reader::ReadObjectFile(missing));
    ASSERT_TRUE(json_reader::ReadObjectFile(good));
    // The directory is removed before the log is checked, so a failed count cannot leave it
    // behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].find(deep), std::string::npos);
    EXPECT_NE(log.lines[0].find("nested too deeply"), std::string::npos);
    EXPECT_NE(log.lines[1].find(list), std::string::npos);
    EXPECT_NE(log.lines[2].find(missing), std::string::npos);
}

TEST(JsonReader, RecordsKeepTheirDefaultsForWhatDoesNotFit) {
    // Each bad value fails in its own way: wrong type, too large for a float, not a whole number,
    // too few components. The paint is valid and shows that its neighbours do not spoil it.
    const auto doc = json_reader::Parse(R"({
        "name": 7, "mass": 1e300, "seats": 2.5, "electric": "yes", "size": [1, 2], "paint": "#ff0000",
        "tyre": {"grip": 0.9, "pressure": "high"}, "spares": [{"grip": 0.1}, 3, {"pressure": 40}]})");
    ASSERT_TRUE(doc);
    Lines log;
    Kart kart;
    {
        // The conversion below has no parameter for a file name, so the scope provides it for
        // lines logged until the closing brace.
        json_reader::FileScope scope("karts.json");
        kart = doc->get<Kart>();
    }
    const Kart defaults;
    EXPECT_EQ(kart.name, defaults.name);
    EXPECT_EQ(kart.mass, defaults.mass);
    EXPECT_EQ(kart.seats, defaults.seats);
    EXPECT_EQ(kart.electric, defaults.electric);
    EXPECT_EQ(kart.size, defaults.size);
    EXPECT_TRUE(kart.paint == Color::FromHex(0xff0000));
    EXPECT_FLOAT_EQ(kart.tyre.grip, 0.9f) << "a record keeps what it read beside a bad field";
    EXPECT_EQ(kart.tyre.pressure, defaults.tyre.pressure);
    // Here the number 3 is dropped and the list closes up, so spares[1] is the third entry of the
    // text.
    ASSERT_EQ(kart.spares.size(), 2u) << "the entry of the wrong type is skipped";
    EXPECT_FLOAT_EQ(kart.spares[0].grip, 0.1f);
    EXPECT_EQ(kart.spares[1].pressure, 40);
    // A nested field is named by its path, and a bad list entry by the list with empty brackets.
    for (const char* key : {"\"name\"", "\"mass\"", "\"seats\"", "\"electric\"", "\"size\"",
                            "\"tyre.pressure\"", "\"spares[]\""}) {
        const auto n = std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find("karts.json") != std::string::npos && line.find(key) != std::string::npos;
        });
        EXPECT_EQ(n, 1) << key;
    }
    // Seven bad values give seven lines, so nothing is reported twice and good values are not
    // reported.
    EXPECT_EQ(log.lines.size(), 7u);
}

TEST(JsonReader, ColoursVectorsAndNamedValuesHaveTheirForms) {
    struct Case {
        const char* text;
        std::optional<Color> color;  // null: refused
    };
    // Six digits leave alpha at 1, eight digits put alpha last: the final 80 is 128 / 255. The
    // hash sign may be left out, and lists take three or four numbers.
    const Case cases[] = {
        {R"("#FF8000")", Color{1.f, 128.f / 255.f, 0.f, 1.f}},
        {R"("ff8000")", Color{1.f, 128.f / 255.f, 0.f, 1.f}},
        {R"("#FF800080")", Color{1.f, 128.f / 255.f, 0.f, 128.f / 255.f}},
        {"[0.5, 0.25, 1]", Color{0.5f, 0.25f, 1.f, 1.f}},
        {"[0.5, 0.25, 1, 0.1]", Color{0.5f, 0.25f, 1.f, 0.1f}},
        {R"("#FF80")", std::nullopt},
        {R"("#GG8000")", std::nullopt},
        {"[1, 2]", std::nullopt},
        {R"([1, "2", 3])", std::nullopt},
        {"7", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a colour that no case contains, so a refused text must leave all four
        // channels as they were. With [1, "2", 3], writing channel by channel would already have
        // changed red.
        Color read{0.1f, 0.2f, 0.3f, 0.4f};
        const bool ok = json_reader::ReadValue(nlohmann::json::parse(c.text), read);
        EXPECT_EQ(ok, c.color.has_value());
        const Color want = c.color.value_or(Color{0.1f, 0.2f, 0.3f, 0.4f});
        EXPECT_NEAR(read.r, want.r, 1e-6f);
        EXPECT_NEAR(read.g, want.g, 1e-6f);
        EXPECT_NEAR(read.b, want.b, 1e-6f);
        EXPECT_NEAR(read.a, want.a, 1e-6f);
    }
    Vector2 v(7.f);
    EXPECT_TRUE(json_reader::ReadValue(nlohmann::json::parse("[1.5, -2]"), v));
    EXPECT_EQ(v, Vector2(1.5f, -2.f));
    // A list that is too long is refused as a whole and not cut to the first two numbers.
    EXPECT_FALSE(json_reader::ReadValue(nlohmann::json::parse("[1, 2, 3]"), v));
    EXPECT_EQ(v, Vector2(1.5f, -2.f));
}

TEST(JsonReader, KeysNamedApartFromTheirFieldsAndListsWhosePlacesAreIds) {
    const auto doc = json_reader::Parse(R"({"offers": [
        {"name": "a", "priceCoins": 25, "gear": "high", "span": [2, 3]},
        "not an offer",
        {"price": 99, "gear": "reverse", "span": [1]}]})");
    ASSERT_TRUE(doc);
    Lines log;
    std::vector<Offer> offers;
    {
        json_reader::FileScope scope("offers.json");
        // Unlike the spares of a Kart, a bad entry here becomes a record with default values,
        // because other data may refer to entries by their place.
        ASSERT_TRUE(json_reader::ReadEntries(*doc, "offers", offers));
    }
    ASSERT_EQ(offers.size(), 3u) << "a bad entry keeps its place";
    EXPECT_EQ(offers[0].price, 25);
    EXPECT_EQ(offers[0].gear, Gear::High);
    EXPECT_EQ(offers[0].span, (std::array<float, 2>{2.f, 3.f}));
    EXPECT_EQ(offers[1].name, "offer");
    EXPECT_EQ(offers[2].price, 10) << "the field is read under its key only";
    EXPECT_EQ(offers[2].gear, Gear::Low);
    EXPECT_EQ(offers[2].span, (std::array<float, 2>{0.f, 1.f}));
    for (const char* part : {"\"offers\" entry 1 is not an object",
                             "\"offers[2].gear\" is not one of low, high", "\"offers[2].span\""}) {
        const auto n = std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find("offers.json") != std::string::npos && line.find(part) != std::string::npos;
        });
        EXPECT_GE(n, 1) << part;
    }

    Stall stall;
    // Copies by field name and not by key, so price arrives as price although the text called it
    // priceCoins.
    json_reader::CopyFields(offers[0], stall);
    EXPECT_EQ(stall.name, "a");
    EXPECT_EQ(stall.price, 25);
    EXPECT_EQ(stall.gear, Gear::High);
    EXPECT_EQ(stall.span, offers[0].span);
    EXPECT_EQ(stall.visitors, 3) << "what the record does not declare stays";
}

TEST(JsonReader, NumbersThatDoNotFitGiveTheDefault) {
    const auto o = json_reader::Parse(
        R"({"whole": 12, "fraction": 2.0, "huge": -1e30, "text": "7", "big": 1e300, "flag": true, "neg": -1})");
    ASSERT_TRUE(o);
    EXPECT_EQ(json_reader::Get<int>(*o, "whole", 5), 12);
    // Written with a decimal point, but the value is whole, so an int accepts it.
    EXPECT_EQ(json_reader::Get<int>(*o, "fraction", 5), 2);
    // The value is beyond the range of an int but fits a float, so the same key is accepted
    // further down.
    EXPECT_EQ(json_reader::Get<int>(*o, "huge", 5), 5);
    EXPECT_EQ(json_reader::Get<int>(*o, "text", 5), 5);
    EXPECT_EQ(json_reader::Get<int>(*o, "missing", 5), 5);
    // Converted without a check, -1 would wrap round to the largest unsigned value.
    EXPECT_EQ(json_reader::Get<unsigned>(*o, "neg", 5u), 5u);
    EXPECT_FLOAT_EQ(json_reader::Get<float>(*o, "big", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(json_reader::Get<float>(*o, "huge", 1.5f), -1e30f);
    EXPECT_TRUE(json_reader::Get<bool>(*o, "flag", false));
    // A number is not turned into text, so this gives the default and not "12".
    EXPECT_EQ(json_reader::Get<std::string>(*o, "whole", "none"), "none");
    // Asking a list for a key also gives the default and does not throw.
    EXPECT_EQ(json_reader::Get<int>(nlohmann::json::array({1}), "whole", 5), 5);
}

}  // namespace
}  // namespace td
