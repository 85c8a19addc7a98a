#pragma once
// The video player as game code sees it: a component that plays a WebM clip into a texture on the
// real-time clock, once or looping, and says when the clip reached its end. Pictures are decoded ahead
// on a worker thread; headless runs decode the same way and simply never draw the texture, so tests
// count frames. Clips play without sound. Backend: platform/local/ (FFmpeg, WebM only).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace td {

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 30.0;  // pictures per second
    double duration = 0.0;    // seconds; 0 when the file does not say
    bool hasAudio = false;
};

class Video {
  public:
    // Whether the file is a clip the game plays (WebM, VP8 or VP9, sane size), without playing it.
    // A refusal gives the reason.
    static bool Probe(const std::string& path, VideoInfo& info, std::string& error);
    // The same from what the file's header says, without the decoder, so FFmpeg stays unloaded: for
    // lists of clips made before any of them plays. A clip whose pictures are damaged passes here and
    // is refused when it is played.
    static bool ReadHeader(const std::string& path, VideoInfo& info, std::string& error);
};

class VideoPlayer : public Component {
  public:
    std::string url;  // a file path
    bool isLooping = false;
    // Each time the clip reaches its end (every loop, or once before it stops).
    std::vector<std::function<void(VideoPlayer&)>> loopPointReached;

    VideoPlayer();
    ~VideoPlayer() override;

    // Opens `url` and starts; false (and a log line) when it cannot be played.
    bool Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // The picture shown now; empty (0×0) until the first one is decoded.
    const TexturePtr& texture() const { return texture_; }
    const VideoInfo& info() const { return info_; }
    // Seconds into the current loop, and pictures shown since Play.
    double time() const { return position_; }
    long framesShown() const { return framesShown_; }
    // Seconds left of the current loop (0 when the length is unknown).
    double timeLeft() const;

    // Advances on the unscaled clock (the game may be paused under a video).
    void Update() override;
    void OnDisable() override { Stop(); }

    // Moves the clip on by `seconds`; Update calls it with the frame's real time.
    void Advance(double seconds);

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
    TexturePtr texture_;
    VideoInfo info_;
    double position_ = 0.0;
    double lastShown_ = -1.0;
    long framesShown_ = 0;
    bool playing_ = false;
};

}  // namespace td
