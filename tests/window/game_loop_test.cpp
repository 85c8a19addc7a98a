// The whole game loop in the real program, driven by a script: the main menu, play, driving, the
// match end, the victory list, claiming the coins and the menu again; then the program starts again
// and the banked coins and the win streak are still there. Screenshots stay in window-artifacts/.
#include <gtest/gtest.h>

#include "support/file_text.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/persistence_setup.h"
#include "foundation/data.h"
#include "platform/gl/image_file.h"

namespace td {
namespace {

namespace fs = std::filesystem;

bool Windowed() {
    return std::getenv("TD_WINDOW_XVFB") != nullptr;
}

std::string Artifact(const std::string& name) {
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    return std::string(TD_WINDOW_ARTIFACTS) + "/" + name + (Windowed() ? "-window.png" : ".png");
}

using testing_support::ReadAll;
using testing_support::WriteAll;

// Runs the game with a script; the exit status.
int Play(const fs::path& home, const fs::path& script, const std::string& screenshot) {
    std::string cmd = std::string("'") + TD_GAME_BINARY + "' --seed 7 --size 960x540 --data-dir '" +
                      home.string() + "' --remote-config '" + (home / "remote.json").string() +
                      "' --script '" + script.string() + "' --frames 100000 --screenshot '" + screenshot +
                      "'";
    if (!Windowed()) cmd += " --offscreen";
    cmd += " > '" + (home / "out.txt").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LogOf(const fs::path& home) {
    return ReadAll(home / "log.txt");
}

bool Varied(const std::string& png) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!gl::ReadPng(png, w, h, px) || px.empty()) return false;
    for (size_t i = 4; i < px.size(); i += 4)
        if (px[i] != px[0] || px[i + 1] != px[1] || px[i + 2] != px[2]) return true;
    return false;
}

TEST(GameLoop, ScriptedMatchBanksCoinsThatOutliveARestart) {
    const fs::path home = fs::temp_directory_path() / ("td-game-loop-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // A short match keeps the test quick.
    WriteAll(home / "remote.json", R"({"RoundTime": 2})");
    WriteAll(home / "loop.txt",
             R"(# menu (the first start's daily reward first), play, drive, match end, claim, menu
1.0 click DailyRewardClaim 3
1.2 click PlayButton 3
1.5 press 480 150
1.6 release 480 150
1.7 keydown Right
2.5 keyup Right
2.6 click GameWonScreenContinue 8
2.7 click ClaimButton 4
5.0 quit
)");
    const std::string menuAfter = Artifact("game-loop-menu-after-match");
    ASSERT_EQ(Play(home, home / "loop.txt", menuAfter), 0) << LogOf(home);
    const std::string log = LogOf(home);
    EXPECT_NE(log.find("clicked PlayButton"), std::string::npos) << log;
    EXPECT_NE(log.find("clicked GameWonScreenContinue"), std::string::npos) << log;
    EXPECT_NE(log.find("clicked ClaimButton"), std::string::npos) << log;
    EXPECT_TRUE(Varied(menuAfter));

    // The store holds what the run banked: the first place's 20 coins at least, none left unbanked,
    // and the won match in the streak.
    ASSERT_TRUE(OpenStores(home.string()));
    const int banked = Data::GetInt("totalPoints", 0);
    EXPECT_GE(banked, 20);
    EXPECT_EQ(Data::GetInt("currentPoints", -1), 0);
    EXPECT_EQ(Data::GetInt("WinStreak", 0), 1);
    CloseStores();

    // The program starts again on the same saves and a new match begins.
    WriteAll(home / "again.txt", "1.2 click PlayButton 3\n2.0 quit\n");
    const std::string hud = Artifact("game-loop-second-start-hud");
    ASSERT_EQ(Play(home, home / "again.txt", hud), 0) << LogOf(home);
    EXPECT_NE(LogOf(home).find("clicked PlayButton"), std::string::npos);
    EXPECT_TRUE(Varied(hud));
    ASSERT_TRUE(OpenStores(home.string()));
    EXPECT_EQ(Data::GetInt("totalPoints", 0), banked);
    CloseStores();
    fs::remove_all(home);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// Share of the pixels in the middle of the picture (where the camera keeps the player's car) that
// are clearly blue, like the Hauler's paint and unlike the first car's red.
double BlueShareAroundCentre(const std::string& png) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!gl::ReadPng(png, w, h, px) || px.empty()) return -1.0;
    int blue = 0, all = 0;
    for (int y = h / 2 - h / 6; y < h / 2 + h / 6; ++y)
        for (int x = w / 2 - w / 8; x < w / 2 + w / 8; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            ++all;
            if (p[2] > p[0] + 50 && p[2] > p[1] + 10) ++blue;
        }
    return all ? static_cast<double>(blue) / all : -1.0;
}

TEST(GameLoop, CarBoughtInTheGarageDrivesTheNextMatchAfterARestart) {
    const fs::path home = fs::temp_directory_path() / ("td-garage-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    WriteAll(home / "remote.json", "{}");
    ASSERT_TRUE(OpenStores(home.string()));
    Data::Set("totalPoints", 300);
    Data::Set("TutorialMatches_Tap", 1);
    Data::SetDateTime("DailyRewardNext", std::chrono::time_point_cast<DateTime::duration>(
                                             std::chrono::system_clock::now() + std::chrono::hours(48)));
    CloseStores();
    WriteAll(home / "garage.txt", R"(# the garage: the next car, bought for coins (and so chosen)
0.8 click GarageButton 3
1.4 click GarageNext 2
1.6 click GarageBuyCoins 2
2.0 click GarageClose 2
2.6 quit
)");
    ASSERT_EQ(Play(home, home / "garage.txt", Artifact("garage-bought")), 0) << LogOf(home);
    ASSERT_TRUE(OpenStores(home.string()));
    EXPECT_EQ(Data::GetInt("selectedCarModel", 0), 1);
    EXPECT_EQ(Data::GetInt("totalPoints", 0), 50);
    CloseStores();

    WriteAll(home / "match.txt", "0.8 click PlayButton 3\n2.4 quit\n");
    const std::string shot = Artifact("garage-car-in-match");
    ASSERT_EQ(Play(home, home / "match.txt", shot), 0) << LogOf(home);
    EXPECT_NE(LogOf(home).find("clicked PlayButton"), std::string::npos);
    EXPECT_GT(BlueShareAroundCentre(shot), 0.01) << "the blue car is in the middle of " << shot;
    fs::remove_all(home);
}

TEST(GameLoop, TheKeyboardAlonePlaysAFirstMatchAndComesBackToTheMenu) {
    const fs::path home = fs::temp_directory_path() / ("td-keyboard-loop-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    WriteAll(home / "remote.json", R"({"RoundTime": 2})");
    // Return claims the daily reward and presses play (each the focused main action); the first
    // match waits for steering, an arrow key starts it; Return continues from the list and claims.
    WriteAll(home / "keys.txt", R"(1.5 key Return
2.5 key Return
3.5 key Right 0.5
8.0 key Return
9.0 key Return
11.0 quit
)");
    const std::string menuAfter = Artifact("keyboard-loop-menu-after-match");
    ASSERT_EQ(Play(home, home / "keys.txt", menuAfter), 0) << LogOf(home);
    EXPECT_NE(LogOf(home).find("Game won!"), std::string::npos) << "the clock ran out: " << LogOf(home);
    EXPECT_TRUE(Varied(menuAfter));
    ASSERT_TRUE(OpenStores(home.string()));
    EXPECT_EQ(Data::GetInt("PlayCount", 0), 1);
    EXPECT_EQ(Data::GetInt("WinStreak", 0), 1) << "the match was played to its end and won";
    EXPECT_EQ(Data::GetInt("currentPoints", -1), 0) << "the coins were claimed";
    CloseStores();
    fs::remove_all(home);
}

// The arena selector's picture is rendered from the arena itself: it shows the island, its water and
// its props, not one flat colour.
TEST(GameLoop, TheArenaSelectorShowsAPictureOfTheArena) {
    const fs::path home = fs::temp_directory_path() / ("td-arena-picture-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    WriteAll(home / "remote.json", "{}");
    WriteAll(home / "script.txt", R"(1.0 key Return
1.5 click ArenaButton 5
3.0 quit
)");
    const std::string shot = Artifact("arena-selector");
    ASSERT_EQ(Play(home, home / "script.txt", shot), 0) << LogOf(home);
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(gl::ReadPng(shot, w, h, px));
    ASSERT_EQ(w, 960);
    // The picture's upper part (above the "SELECTED" mark), colours in coarse buckets: a flat box
    // fills one bucket, the arena several.
    std::map<int, int> buckets;
    int total = 0;
    for (int y = 170; y < 205; ++y)
        for (int x = 330; x < 630; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            ++buckets[(px[i] / 64) * 16 + (px[i + 1] / 64) * 4 + px[i + 2] / 64];
            ++total;
        }
    int distinct = 0;
    for (const auto& [bucket, count] : buckets)
        if (count * 50 >= total) ++distinct;
    EXPECT_GE(distinct, 3) << "the arena picture is one flat colour: " << shot;
    fs::remove_all(home);
}

}  // namespace
}  // namespace td
