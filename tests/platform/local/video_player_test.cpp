// The video player: a clip decodes picture by picture into its texture, ends with one event (or one per
// loop), and anything that is not a WebM clip of ours is refused with a log line and no crash.
#include <gtest/gtest.h>

#include "support/file_text.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/local/video_clips.h"
#include "platform/video.h"
#include "support/mapped_library.h"

namespace td {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadAll;

// Gives each test its own folder, scene and player. Log lines gather in `log`, which the checks
// print or search, and `ends` counts the end events. Nothing plays by itself: a test sets the url,
// calls Play and then moves the clip on through AdvanceUntil or PlayOut.
class VideoPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("td-video-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The sink writes into this fixture, so it has to be removed before the fixture goes away.
        sink = Log::AddSink([this](LogLevel, const std::string& line) { log += line + "\n"; });
        scene = std::make_unique<Scene>("video");
        player = scene->CreateGameObject("Player")->AddComponent<VideoPlayer>();
        player->loopPointReached.push_back([this](VideoPlayer&) { ++ends; });
    }
    void TearDown() override {
        // The scene goes first, while the sink and the folder still exist, so that whatever the
        // player logs or still has open on its way out finds them in place.
        scene.reset();
        Log::RemoveSink(sink);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // Binary mode keeps the bytes exactly as given, which the damaged clips below rely on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Advances 1/60 s at a time until `done` (at most ten seconds of waiting for the decoder).
    void AdvanceUntil(const std::function<bool()>& done) {
        // Running out of time is not reported here. The loop just ends, and the caller's own
        // checks on pictures and events then fail.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            const long before = player->framesShown();
            player->Advance(1.0 / 60.0);
            // The sleep comes only when a step showed no new picture, which leaves the decoder
            // time to catch up. Otherwise the loop runs on without waiting for real time, so a
            // two-second clip need not take two seconds.
            if (player->framesShown() == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void PlayOut() {
        AdvanceUntil([this] { return !player->isPlaying(); });
    }

    fs::path dir;
    int sink = 0;
    std::string log;
    std::unique_ptr<Scene> scene;
    VideoPlayer* player = nullptr;
    int ends = 0;
};

TEST_F(VideoPlayerTest, AClipShowsEveryPictureThenEndsOnce) {
    player->url = videotest::ShortClip();
    ASSERT_TRUE(player->Play()) << log;
    EXPECT_EQ(player->info().width, 160);
    EXPECT_EQ(player->info().height, 90);
    EXPECT_NEAR(player->info().frameRate, 30.0, 0.01);
    PlayOut();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->framesShown(), videotest::kShortClipFrames);
    // Four bytes for each pixel: 160 × 90 × 4 = 57600.
    EXPECT_EQ(ends, 1);
    // The last picture stays up until the player is stopped, which lets it go.
    EXPECT_EQ(player->texture()->pixels.size(), 160u * 90u * 4u);
    player->Stop();
    EXPECT_TRUE(player->texture()->pixels.empty());
}

bool FfmpegMapped() {
    return test::LibraryMapped("libavcodec.so");
}

// A run that shows no clip never loads FFmpeg (tens of shared objects and megabytes resident); the
// first clip opens it.
TEST_F(VideoPlayerTest, FfmpegIsLoadedOnlyWhenTheFirstClipPlays) {
    // The check means something only while the library is not yet in the process, so the test
    // gives way when a clip has already been played.
    if (FfmpegMapped()) GTEST_SKIP() << "an earlier test in this process played a clip";
    player->url = videotest::ShortClip();
    // Setting the url must not load the library. Only Play does.
    EXPECT_FALSE(FfmpegMapped());
    ASSERT_TRUE(player->Play()) << log;
    EXPECT_TRUE(FfmpegMapped());
    PlayOut();
    EXPECT_EQ(player->framesShown(), videotest::kShortClipFrames);
}

TEST_F(VideoPlayerTest, ThePictureIsTheClipsFrameInTheTexture) {
    player->url = videotest::ShortClip();
    ASSERT_TRUE(player->Play());
    // Play alone does not promise a picture, so the texture is read only after the first one has
    // been shown.
    AdvanceUntil([this] { return player->framesShown() > 0; });
    const auto& t = *player->texture();
    ASSERT_EQ(t.width, 160);
    ASSERT_EQ(t.height, 90);
    ASSERT_EQ(t.pixels.size(), 160u * 90u * 4u);
    // A frame of the arena, not a blank one: the colours vary.
    int distinct = 0;
    // Looks at every 97th pixel, about 149 of the 14400, and compares its first two channels with
    // those of the first pixel. As 97 and 160 share no factor, the samples move through the
    // columns instead of staying in a few of them.
    for (size_t i = 4; i < t.pixels.size(); i += 4 * 97)
        if (t.pixels[i] != t.pixels[0] || t.pixels[i + 1] != t.pixels[1]) ++distinct;
    EXPECT_GT(distinct, 10);
}

TEST_F(VideoPlayerTest, ALoopingClipRaisesTheEndAtEveryLoop) {
    player->url = videotest::ShortClip();
    player->isLooping = true;
    std::vector<long> shownAtEnd;
    // This handler joins the one from SetUp, so both run at each end: one counts, the other notes
    // how many pictures had been shown by then.
    player->loopPointReached.push_back([&](VideoPlayer& p) { shownAtEnd.push_back(p.framesShown()); });
    ASSERT_TRUE(player->Play());
    AdvanceUntil([this] { return ends >= 3; });
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(player->isPlaying());
    const long n = videotest::kShortClipFrames;
    // The picture count runs on across loops, and the event comes after the last picture of a pass
    // and before the first of the next. With 60 pictures that gives 60, 120 and 180.
    EXPECT_EQ(shownAtEnd, (std::vector<long>{n, 2 * n, 3 * n}));
    player->Stop();
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, WhatIsNotAWebmClipIsRefusedWithALogLine) {
    const std::string clip = ReadAll(videotest::ShortClip());
    // Makes sure that the cuts and flips below stay well inside the clip.
    ASSERT_GT(clip.size(), 4000u);
    // Inverting the first 64 bytes ruins the start of the file and leaves the rest as it was, so
    // the refusal has to come from the header.
    std::string flipped = clip;
    for (size_t i = 0; i < 64; ++i)
        flipped[i] = static_cast<char>(~flipped[i]);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty.webm", ""},
        {"text.webm", "this is not a video at all\n"},
        {"header_only.webm", clip.substr(0, 40)},
        {"broken_header.webm", flipped},
        {"png.webm", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0')},
        {"missing.webm", "-"},
    };
    for (const auto& [name, bytes] : cases) {
        // A "-" stands for a file that is never written, so the path leads nowhere.
        std::string path = bytes == "-" ? (dir / name).string() : Write(name, bytes);
        // Cleared for each case, or the line logged for an earlier file would satisfy the search
        // below.
        log.clear();
        player->url = path;
        EXPECT_FALSE(player->Play()) << name;
        EXPECT_NE(log.find("Video refused: "), std::string::npos) << name << ": " << log;
        VideoInfo info;
        std::string error;
        EXPECT_FALSE(Video::Probe(path, info, error)) << name;
        EXPECT_FALSE(error.empty());
        // The header alone, as the clip lists read it, refuses them too.
        error.clear();
        EXPECT_FALSE(Video::ReadHeader(path, info, error)) << name;
        // The reason has to name the file, so that one bad clip in a list can be found.
        EXPECT_NE(error.find(name), std::string::npos) << name << ": " << error;
    }
}

TEST_F(VideoPlayerTest, ACutOffClipPlaysWhatIsThereAndEnds) {
    const std::string clip = ReadAll(videotest::ShortClip());
    player->url = Write("cut.webm", clip.substr(0, clip.size() / 2));
    VideoInfo header;
    std::string error;
    // The header sits at the front, so reading it succeeds on half a file. Only decoding shows
    // that pictures are missing.
    EXPECT_TRUE(Video::ReadHeader(player->url, header, error)) << error;
    ASSERT_TRUE(player->Play()) << log;
    PlayOut();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GT(player->framesShown(), 0);
    EXPECT_LT(player->framesShown(), videotest::kShortClipFrames);
    // Running out of data counts as the end of the clip, so code that waits for the event is not
    // left hanging.
    EXPECT_EQ(ends, 1);
}

TEST(BuiltInClips, EveryClipOfTheGameOpensAndAllStaySmall) {
    const fs::path root = videotest::SourceRoot() / "data";
    uintmax_t bytes = 0;
    int rewarded = 0, promo = 0;
    for (const char* folder : {"videos", "promo"}) {
        for (const auto& e : fs::directory_iterator(root / folder)) {
            if (e.path().extension() != ".webm") continue;
            bytes += e.file_size();
            VideoInfo info;
            std::string error;
            ASSERT_TRUE(Video::Probe(e.path().string(), info, error)) << error;
            // What the header says is what the decoder finds.
            VideoInfo header;
            ASSERT_TRUE(Video::ReadHeader(e.path().string(), header, error)) << error;
            EXPECT_EQ(header.width, info.width);
            EXPECT_EQ(header.height, info.height);
            // The two durations may differ by 0.05 s, which is one and a half pictures at 30 a
            // second.
            EXPECT_NEAR(header.duration, info.duration, 0.05);
            EXPECT_NEAR(header.frameRate, info.frameRate, 0.01);
            EXPECT_EQ(header.hasAudio, info.hasAudio);
            // Wrapped in a string so that the text is compared and not the two pointers.
            if (std::string(folder) == "videos") {
                ++rewarded;
                EXPECT_EQ(info.width, 640);
                EXPECT_EQ(info.height, 360);
                EXPECT_GE(info.duration, 10.0);
                EXPECT_LE(info.duration, 15.5);
            } else {
                ++promo;
                EXPECT_EQ(info.width, 320);
                EXPECT_EQ(info.height, 180);
                EXPECT_FALSE(info.hasAudio);
            }
        }
    }
    // Without these minimums an empty folder would pass, since the loop would have nothing to
    // check.
    EXPECT_GE(rewarded, 2);
    EXPECT_GE(promo, 2);
    // The limit of 3 MiB, 3145728 bytes, is for both folders together, not for each clip.
    EXPECT_LT(bytes, 3u * 1024u * 1024u);
}

}  // namespace
}  // namespace td
