#pragma once
// SfxCoinsFade: added to a looping sound's object (a coin counter's loop). While `playing` it holds
// the loop at `cVolume` times the effects volume; once cleared the loop fades out and its object goes.
#include <vector>

#include "platform/engine.h"
#include "presentation/audio_source.h"

namespace td {

class SfxCoinsFade : public Component {
  public:
    bool playing = true;
    bool gameMgr = false;   // the one the game manager's coin counter owns
    float fadeSpeed = 2.f;  // volume per second
    float cVolume = 1.f;
    Ref<AudioSource> source;

    // The faders marked gameMgr that still exist.
    static std::vector<SfxCoinsFade*> gameMgred();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static std::vector<Ref<SfxCoinsFade>>& Listed();
    bool listed_ = false;
};

}  // namespace td
