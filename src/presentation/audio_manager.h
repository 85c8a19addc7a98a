#pragma once
// AudioManager: the program's one sound player. Effects are played by name from the catalogue and grow
// quieter with their distance from the listener (the player's car); looping sounds are handed to the
// caller, who stops or fades them (SfxCoinsFade). It outlives scene loads; a second copy removes itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "presentation/audio_source.h"

namespace td {

struct AudioEffect {
    std::string name;
    AudioClip clip;
};

class AudioManager : public SingletonComponent<AudioManager> {
  public:
    float audioFalloffDistance = 5.f;
    // The effects volume: 1 with effects on, 0 with them off (the settings screen writes it).
    float volume = 1.f;
    std::vector<AudioEffect> effects;
    Ref<AudioSource> src;
    std::vector<std::string> carDestroyedEffects{"carDestroyed"};

    // Where the listener stands: the match installs a lookup of the player's car. Without one, or when
    // it answers nothing, distances are measured from the world origin.
    static inline std::function<std::optional<Vector3>()> listenerPosition;

    void Awake() override;

    // Plays a named effect at the source's position (force: as if at the listener).
    static void PlaySfx(const GameObject* source, const std::string& effectName, bool force = false);
    void PlayEffect(const std::string& effectName, float distance);
    // Plays one of carDestroyedEffects, drawn uniformly with the shared random generator.
    static void PlayCarDestroyed(const GameObject* source);
    // Starts a loop of a named effect on a new "TempSfx" object; nothing for an unknown name.
    static AudioSource* PlayEditableSfx(const std::string& effectName);

    const AudioEffect* Find(const std::string& effectName) const;
    // The volume factor of a sound at a distance: 1 at the listener, 0 from the falloff distance on.
    float Falloff(float distance) const;
};

}  // namespace td
