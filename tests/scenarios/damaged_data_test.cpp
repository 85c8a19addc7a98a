// The game's own data files may be damaged or replaced (a bad edit, a half-copied install): the game
// scene still builds, logs what it could not read, and a match plays on the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/simulate_command.h"
#include "content/game_scene.h"
#include "content/screens_builder.h"
#include "scenarios/game_world.h"

namespace td {
namespace {

namespace fs = std::filesystem;
using testing_support::GameWorld;
using testing_support::TempFolder;

// A copy of the data folder; the game reads its content from it while this lives.
struct DataCopy {
    TempFolder folder;
    fs::path root;
    std::vector<fs::path> jsonFiles;
    DataCopy() {
        root = fs::path(folder.path) / "data";
        fs::copy(DefaultContentDir(), root, fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().extension() == ".json") jsonFiles.push_back(e.path());
        ::setenv("TETHER_DERBY_DATA", root.c_str(), 1);
    }
    ~DataCopy() { ::unsetenv("TETHER_DERBY_DATA"); }
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
};

// Builds the game with its screens, plays a few seconds of a match and comes back: nothing may throw
// or crash.
void PlayBriefly() {
    GameWorld world({.bots = 3});
    BuildScreens(*world.scene, DefaultContentDir());
    world.Run(2);
    if (world.Play()) world.RunSeconds(3.0);
    world.flow().PressBack();
    world.flow().BackToMenu();
    while (world.AnswerTop()) {
    }
}

TEST(DamagedData, EveryFileDamagedAtOnceStillPlays) {
    for (const char* text :
         {"{\"truncated\": [1, 2", "[1, 2, 3]", "42", "{\"cars\": 7, \"aiSettings\": {}}"}) {
        SCOPED_TRACE(text);
        DataCopy data;
        for (const fs::path& f : data.jsonFiles)
            DataCopy::Write(f, text);
        PlayBriefly();
    }
}

// Every value of the document turned into a value of another kind: numbers into texts, texts into
// numbers, truth values into lists; objects and lists keep their shape.
nlohmann::json Confused(const nlohmann::json& j) {
    if (j.is_object() || j.is_array()) {
        nlohmann::json out = j;
        for (auto& v : out)
            v = Confused(v);
        return out;
    }
    if (j.is_number()) return "7";
    if (j.is_string()) return -1e30;
    return nlohmann::json::array();
}

TEST(DamagedData, EachFileReplacedOrConfusedStillPlays) {
    DataCopy data;
    for (const fs::path& f : data.jsonFiles) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DataCopy::Write(f, "[{\"name\": 1}, null, \"x\"]");
        PlayBriefly();
        DataCopy::Write(f, Confused(nlohmann::json::parse(original)).dump());
        PlayBriefly();
        DataCopy::Write(f, original);
    }
}

// A value nested 100,000 levels deep would exhaust the stack of any recursive reader or copy: every
// file refuses it by name and the game plays on its defaults, from the data folder and from the remote
// configuration alike.
TEST(DamagedData, ValuesNestedFarTooDeepAreRefusedByName) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    DataCopy data;
    std::vector<std::string> names;
    for (const fs::path& f : data.jsonFiles) {
        std::ifstream in(f);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t brace = text.find('{');
        if (brace == std::string::npos) continue;
        text.insert(brace + 1, "\"deepValue\": " + deep + ",");
        DataCopy::Write(f, text);
        names.push_back(f.string());
    }
    ASSERT_GT(names.size(), 20u);
    std::vector<std::string> lines;
    const int sink = Log::AddSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    PlayBriefly();

    const std::string remote = (fs::path(data.folder.path) / "remote.json").string();
    DataCopy::Write(remote, "{\"RoundTime\": 20, \"Nested\": " + deep + "}");
    Options o;
    o.command = "simulate";
    o.seed = 3;
    o.extra = {{"--bots", "2"}, {"--remote-config", remote}};
    std::ostringstream out, err;
    const fs::path saves = fs::path(data.folder.path) / "saves";
    fs::create_directories(saves);
    EXPECT_EQ(RunSimulate(o, saves.string(), out, err), 0) << err.str();
    Log::RemoveSink(sink);
    const nlohmann::json match = nlohmann::json::parse(out.str().substr(0, out.str().find('\n')));
    EXPECT_EQ(match["roundTime"], 60) << "the refused file gives the default match length";

    // Each file the game read says why it was refused; the ones it cannot do without are among them.
    names.push_back(remote);
    size_t refused = 0;
    for (const std::string& name : names) {
        bool mentioned = false, named = false;
        for (const std::string& line : lines)
            if (line.find(name) != std::string::npos) {
                mentioned = true;
                named = named || line.find("nested too deeply") != std::string::npos;
            }
        EXPECT_EQ(named, mentioned) << name;
        refused += named;
        const bool essential = name == remote || name.ends_with("/physics.json") ||
                               name.ends_with("/vehicles/car.json") || name.ends_with("/ui/menu.json") ||
                               name.ends_with("/cars.json");
        if (essential) {
            EXPECT_TRUE(named) << name;
        }
    }
    EXPECT_GE(refused, 15u);
}

}  // namespace
}  // namespace td
