#pragma once
// BackgroundMusic: the music's volume is a factor that moves linearly to its goal in a short time on
// the real-time clock (so it keeps moving while the game clock stands still), times a base level that
// the music setting switches between 1 and 0.
#include "platform/engine.h"
#include "presentation/audio_source.h"

namespace td {

class BackgroundMusic : public SingletonComponent<BackgroundMusic> {
  public:
    float baseMusic = 1.f;
    float animationTime = 0.2f;  // seconds for a change of the factor
    Ref<AudioSource> src;        // the music player; by default one on this object

    void Awake() override;
    void Start() override;
    void Update() override;

    void SetVolume(float val);
    void SetBase(float val) { baseMusic = val; }
    // The factor as of now, and its goal.
    float volume() const;
    float targetVolume() const { return target_; }

  private:
    // The linear move of the factor, measured in real time.
    float from_ = 1.f;
    float target_ = 1.f;
    float startedAt_ = 0.f;
};

}  // namespace td
