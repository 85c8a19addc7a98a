#pragma once
// The SDL2_mixer audio backend. Channel 0 is kept for music; the rest play one-shots and loops.
// Without a device (no sound card) it stays silent after one log line, and the game goes on.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

struct Mix_Chunk;

namespace td {

class SdlAudio : public AudioBackend {
  public:
    struct Settings {
        int frequency = 44100;
        int bufferFrames = 1024;
        int channels = 24;  // mixing channels, music included
    };

    SdlAudio() : SdlAudio(Settings{}) {}
    explicit SdlAudio(const Settings& settings);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool available() const override { return open_; }
    int sampleRate() const override { return frequency_; }
    AudioClip LoadClip(const std::string& name, const std::vector<float>& samples) override;
    bool HasClip(const std::string& name) const override { return clips_.count(name) > 0; }

    void PlayOneShot(const std::string& clip, float volume) override;
    LoopId PlayLoop(const std::string& clip, float volume) override;
    void SetLoopVolume(LoopId loop, float volume) override;
    void StopLoop(LoopId loop) override;
    bool IsLoopPlaying(LoopId loop) const override;

    void PlayMusic(const std::string& clip, float volume) override;
    void SetMusicVolume(float volume) override;
    void StopMusic() override;
    bool isMusicPlaying() const override;

    void SetMasterMute(bool mute) override;
    bool masterMute() const override { return mute_; }

  private:
    struct Clip {
        std::vector<int16_t> frames;  // interleaved stereo
        Mix_Chunk* chunk = nullptr;
    };
    enum class Use { Free, OneShot, Loop };
    struct Channel {
        Use use = Use::Free;
        LoopId loop = 0;
        unsigned long startedAt = 0;  // play counter, to steal the oldest one-shot
    };

    Mix_Chunk* Find(const std::string& clip) const;
    // A channel for a new sound: an idle one, else the oldest one-shot; -1 when every channel loops.
    int TakeChannel();
    int LoopChannel(LoopId loop) const;

    std::map<std::string, Clip> clips_;
    std::vector<Channel> channels_;
    std::string music_;
    int frequency_ = 44100;
    LoopId nextLoop_ = 1;
    unsigned long plays_ = 0;
    bool open_ = false;
    bool mute_ = false;
};

}  // namespace td
