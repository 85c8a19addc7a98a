#pragma once
// An audio backend without a device: keeps the clips, plays nothing, and records every sound that
// started, so headless runs and tests can see what a player would have heard.
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace td {

class HeadlessAudio : public AudioBackend {
  public:
    struct Played {
        enum class Kind { OneShot, Loop, Music };
        Kind kind = Kind::OneShot;
        std::string clip;
        float volume = 0.f;
    };

    explicit HeadlessAudio(int sampleRate = 22050) : sampleRate_(sampleRate) {}

    bool available() const override { return true; }
    int sampleRate() const override { return sampleRate_; }
    AudioClip LoadClip(const std::string& name, const std::vector<float>& samples) override;
    bool HasClip(const std::string& name) const override { return clips_.count(name) > 0; }

    void PlayOneShot(const std::string& clip, float volume) override;
    LoopId PlayLoop(const std::string& clip, float volume) override;
    void SetLoopVolume(LoopId loop, float volume) override;
    void StopLoop(LoopId loop) override;
    bool IsLoopPlaying(LoopId loop) const override { return loops_.count(loop) > 0; }

    void PlayMusic(const std::string& clip, float volume) override;
    void SetMusicVolume(float volume) override;
    void StopMusic() override { music_.clear(); }
    bool isMusicPlaying() const override { return !music_.empty(); }

    void SetMasterMute(bool mute) override { mute_ = mute; }
    bool masterMute() const override { return mute_; }

    // What was started, in order (unknown clips leave no record).
    const std::vector<Played>& played() const { return played_; }
    // How many one-shots of a clip started.
    int CountOneShots(const std::string& clip) const;
    void ClearRecord() { played_.clear(); }
    // The current volume of a running loop; -1 when it is not running.
    float LoopVolume(LoopId loop) const;
    size_t loopCount() const { return loops_.size(); }
    const std::string& musicClip() const { return music_; }
    float musicVolume() const { return musicVolume_; }
    // The samples a clip was loaded with (empty when unknown).
    const std::vector<float>& ClipSamples(const std::string& name) const;

  private:
    struct Loop {
        std::string clip;
        float volume = 0.f;
    };
    int sampleRate_;
    std::map<std::string, std::vector<float>> clips_;
    std::map<LoopId, Loop> loops_;
    std::vector<Played> played_;
    std::string music_;
    float musicVolume_ = 0.f;
    LoopId nextLoop_ = 1;
    bool mute_ = false;
};

}  // namespace td
