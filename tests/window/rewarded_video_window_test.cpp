// The standard edition's revive in the real program: the player's car goes down, the revive button
// plays a clip full screen to its end, and the car drives on to the end of the match.
#include <gtest/gtest.h>

#include "support/file_text.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace td {
namespace {

namespace fs = std::filesystem;

bool Windowed() {
    return std::getenv("TD_WINDOW_XVFB") != nullptr;
}

using testing_support::ReadAll;
using testing_support::WriteAll;

TEST(RewardedVideoWindow, ReviveWatchesAClipToItsEndAndThePlayerDrivesOn) {
    const fs::path home = fs::temp_directory_path() / ("td-revive-video-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "videos");
    // The game's data with a circle that starts as a point and grows slowly, destroying every car
    // outside it at once, so the player goes down within a second. The player's own clip (two seconds)
    // replaces the trailers.
    const fs::path source = fs::path(TD_WINDOW_REFERENCE).parent_path().parent_path().parent_path() / "data";
    const fs::path data = home / "content";
    fs::create_directories(data);
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().filename() != "match.json" && e.path().filename() != "arenas")
            fs::create_symlink(e.path(), data / e.path().filename());
    fs::create_directories(data / "arenas");
    for (const auto& e : fs::directory_iterator(source / "arenas")) {
        nlohmann::json arena = nlohmann::json::parse(ReadAll(e.path()));
        arena["startZoneSize"] = 0;
        arena["endZoneSize"] = 60;
        WriteAll(data / "arenas" / e.path().filename(), arena.dump());
    }
    nlohmann::json match = nlohmann::json::parse(ReadAll(source / "match.json"));
    match["killZone"]["killTime"] = 0.3;
    match["matchFlow"]["reviveOfferDelay"] = 0.5;
    match["matchFlow"]["reviveCountdown"] = 1.0;
    WriteAll(data / "match.json", match.dump());
    fs::copy_file(source.parent_path() / "tests/data/videos/short_clip.webm",
                  home / "videos/short_clip.webm");
    WriteAll(home / "remote.json", R"({"RoundTime": 60})");
    WriteAll(home / "revive.txt", R"(# play, go down, watch the video for the revive, drive on
1.0 click DailyRewardClaim 3
1.2 click PlayButton 3
1.3 press 240 135
1.4 release 240 135
1.5 click ReviveButton 6
8.0 quit
)");
    const std::string shot =
        std::string(TD_WINDOW_ARTIFACTS) + "/revive-video-after" + (Windowed() ? "-window.png" : ".png");
    fs::create_directories(TD_WINDOW_ARTIFACTS);
    std::string cmd = "TETHER_DERBY_DATA='" + data.string() + "' '" + TD_GAME_BINARY +
                      "' --seed 3 --size 480x270 --edition standard --data-dir '" + home.string() +
                      "' --remote-config '" + (home / "remote.json").string() + "' --script '" +
                      (home / "revive.txt").string() + "' --frames 100000 --screenshot '" + shot + "'";
    if (!Windowed()) cmd += " --offscreen";
    cmd += " > '" + (home / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(home / "out.txt");
    const std::string log = ReadAll(home / "log.txt");
    EXPECT_NE(log.find("clicked ReviveButton"), std::string::npos) << log;
    EXPECT_NE(log.find("Rewarded video shown for \"play_revive\""), std::string::npos) << log;
    const size_t earned = log.find("Rewarded video earned");
    ASSERT_NE(earned, std::string::npos) << log;
    // Revived, the car drives on (and, the circle still small, is caught again: no second revive).
    const size_t revived = log.find("Revived: the match goes on", earned);
    ASSERT_NE(revived, std::string::npos) << log;
    EXPECT_EQ(log.find("Initialized Game Over", revived), std::string::npos) << log;
    fs::remove_all(home);
}

}  // namespace
}  // namespace td
