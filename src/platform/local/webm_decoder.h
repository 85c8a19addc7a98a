#pragma once
// Decodes the game's clips: WebM only (the Matroska demuxer, VP8 or VP9 pictures; Opus or Vorbis sound
// is allowed in the file but not decoded here). Nothing else FFmpeg can read is ever tried: the demuxer
// and the decoders are chosen by name, and the bytes reach FFmpeg through our own reader, so a path is
// never read as a URL. Synchronous; the player runs it on a worker thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace td {

class WebmDecoder {
  public:
    // Pictures larger than this are refused (a hostile header must not make us allocate gigabytes).
    static constexpr int kMaxWidth = 1920;
    static constexpr int kMaxHeight = 1080;

    WebmDecoder();
    ~WebmDecoder();
    WebmDecoder(const WebmDecoder&) = delete;
    WebmDecoder& operator=(const WebmDecoder&) = delete;

    // False with a reason when the file is not a WebM clip the game plays.
    bool OpenFile(const std::string& path, std::string& error);
    // The same over bytes in memory (the fuzz target); the bytes are copied.
    bool OpenMemory(std::string_view bytes, std::string& error);

    const VideoInfo& info() const { return info_; }
    // The next picture as RGBA8 rows (top first) of info().width × info().height, with its time in
    // seconds from the start. False at the end of the clip or on a damaged packet (then `damaged`).
    bool DecodeNext(std::vector<uint8_t>& rgba, double& seconds);
    bool damaged() const { return damaged_; }
    // Back to the first picture; false when the clip cannot seek.
    bool Rewind();

  private:
    struct Impl;
    bool Open(std::string& error);
    std::unique_ptr<Impl> impl_;
    VideoInfo info_;
    bool damaged_ = false;
};

}  // namespace td
