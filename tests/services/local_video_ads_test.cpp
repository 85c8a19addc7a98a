// The game's own clips as rewarded videos: they are listed from their headers, so a menu and a whole
// match of the standard edition with no video shown never load FFmpeg (tens of shared objects, some
// 16 MB resident); the first show does, and plays the clip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenarios/game_world.h"
#include "services/ad_manager.h"
#include "services/local_video_ads.h"
#include "support/mapped_library.h"

namespace td {
namespace {

using testing_support::GameWorld;

bool FfmpegMapped() {
    return test::LibraryMapped("libavcodec.so");
}

TEST(LocalVideoAds, AMenuAndAMatchWithNoVideoShownLeaveFfmpegUnloaded) {
    if (FfmpegMapped()) GTEST_SKIP() << "an earlier test in this process played a clip";
    auto ads = std::make_shared<LocalVideoAds>(std::vector<std::string>{DefaultContentDir() + "/videos"});
    AdManager::BindProvider(ads);
    {
        GameWorld world({.bots = 2, .varnex = false});
        world.RunSeconds(1.0);
        // The menu offers videos: the trailers are there to be shown.
        EXPECT_TRUE(ads->IsAvailable());
        EXPECT_EQ(ads->clips().size(), 3u);
        ASSERT_TRUE(world.Play());
        world.RunSeconds(3.0);
        world.DestroyAllBots();
        ASSERT_TRUE(world.FinishMatch());
        EXPECT_FALSE(FfmpegMapped()) << "no clip was shown";

        // The first show opens FFmpeg and plays the clip.
        ads->Show("test");
        EXPECT_TRUE(ads->showing());
        EXPECT_TRUE(FfmpegMapped());
        world.RunSeconds(0.5);
        ads->Finish(false);
        EXPECT_FALSE(ads->showing());
    }
    AdManager::BindProvider(nullptr);
}

}  // namespace
}  // namespace td
