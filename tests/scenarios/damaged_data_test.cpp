// The game's own data files may be damaged or replaced (a bad edit, a half-copied install): the game
// scene still builds, logs what it could not read, and a match plays on the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

}  // namespace
}  // namespace td
