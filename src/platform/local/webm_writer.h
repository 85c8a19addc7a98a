#pragma once
// Encodes pictures and sound into a WebM file (VP8 pictures, Opus sound): how the record command makes
// the game's own clips. The file appears under its name only once Close succeeded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace td {

struct WebmWriterSettings {
    int width = 640;
    int height = 360;
    int frameRate = 30;
    int videoBitRate = 300000;  // bits per second
    bool sound = true;          // a mono Opus track at kSampleRate
    int audioBitRate = 32000;
};

class WebmWriter {
  public:
    static constexpr int kSampleRate = 48000;

    WebmWriter();
    ~WebmWriter();
    WebmWriter(const WebmWriter&) = delete;
    WebmWriter& operator=(const WebmWriter&) = delete;

    bool Open(const std::string& path, const WebmWriterSettings& settings, std::string& error);
    // One picture: RGBA8 rows, top first, of the opened size.
    bool WriteFrame(const std::vector<uint8_t>& rgba, std::string& error);
    // Mono samples in [-1, 1] at kSampleRate; ignored without a sound track.
    bool WriteAudio(const std::vector<float>& samples, std::string& error);
    // Flushes the encoders and finishes the file.
    bool Close(std::string& error);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace td
