// A damaged install is named: each file the game cannot do without, missing, damaged or emptied of what
// the game needs, is found and named with how to repair it; a whole install passes.
#include "app/install_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/simulate_command.h"
#include "scenarios/game_world.h"

namespace td {
namespace {

namespace fs = std::filesystem;

TEST(InstallCheck, NamesTheFileTheGameCannotDoWithout) {
    EXPECT_FALSE(CheckInstall(DefaultContentDir()).has_value()) << "the install as built is whole";
    struct Case {
        const char* file;
        const char* text;  // nullptr: the file is removed
        const char* what;
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Case cases[] = {
        {"ui/menu.json", nullptr, "missing"},
        {"ui/menu.json", "{\"type\": \"Canvas\", \"children\": [", "not valid JSON"},
        {"ui/menu.json", R"({"type": "Canvas", "children": [{"name": "QuitButton"}]})", "\"PlayButton\""},
        {"ui/match_end.json", "[1, 2]", "not a layout"},
        {"ui/match_end.json", R"({"children": [{"name": "GameWonScreenContinue"}]})",
         "\"GameOverScreenContinue\""},
        {"shop/cars.json", R"({"cars": []})", "\"cars\" holds no entry"},
        {"shop/bowlers.json", R"({"bowlers": 7})", "\"bowlers\" holds no entry"},
        {"shop/bowlers.json", deep.c_str(), "nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        testing_support::TempFolder folder;
        const fs::path root = fs::path(folder.path) / "data";
        fs::copy(DefaultContentDir(), root, fs::copy_options::recursive);
        if (c.text)
            std::ofstream(root / c.file) << c.text;
        else
            fs::remove(root / c.file);
        const std::optional<DamagedInstall> damage = CheckInstall(root.string());
        ASSERT_TRUE(damage.has_value());
        EXPECT_EQ(damage->file, (root / c.file).string());
        EXPECT_NE(damage->what.find(c.what), std::string::npos) << damage->what;
        const std::string text = DamagedInstallText(*damage);
        EXPECT_NE(text.find(damage->file), std::string::npos);
        EXPECT_NE(text.find("Reinstall Tether Derby"), std::string::npos);
    }
}

}  // namespace
}  // namespace td
