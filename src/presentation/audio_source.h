#pragma once
// A component that plays clips through the bound audio backend: one-shots, a loop it keeps running
// until stopped, or the music channel. Disabling or destroying it stops what it started.
#include "platform/audio.h"
#include "platform/engine.h"

namespace td {

class AudioSource : public Component {
  public:
    AudioClip clip;
    bool loop = false;
    bool music = false;  // plays on the backend's music channel (always looping)
    bool playOnAwake = false;

    float volume() const { return volume_; }
    // Takes effect at once on a running loop or music.
    void SetVolume(float volume);

    // Loops and music (re)start; otherwise one play of the clip at the source's volume.
    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.f);

    void OnEnable() override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

  private:
    AudioBackend::LoopId loop_ = 0;
    bool musicStarted_ = false;
    float volume_ = 1.f;
};

}  // namespace td
