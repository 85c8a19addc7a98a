#pragma once
// Sound as game code sees it: clips registered by name, one-shots with a volume, loops the caller
// controls, one music channel, and a master mute. Backends: platform/sdl/ (SDL2_mixer) and
// platform/headless/ (records what was played). Without a bound backend nothing plays.
#include <memory>
#include <string>
#include <vector>

namespace td {

// A handle to a clip the backend holds; an empty name is no clip.
struct AudioClip {
    std::string name;
    float length = 0.f;  // seconds
    bool valid() const { return !name.empty(); }
};

class AudioBackend {
  public:
    using LoopId = int;  // 0 is no loop

    virtual ~AudioBackend() = default;

    // False when no output device could be opened: everything then plays silently.
    virtual bool available() const = 0;
    // The rate at which clips are handed over (samples per second).
    virtual int sampleRate() const = 0;
    // Takes mono samples in [-1, 1] at sampleRate(); a second clip with the same name replaces the first.
    virtual AudioClip LoadClip(const std::string& name, const std::vector<float>& samples) = 0;
    virtual bool HasClip(const std::string& name) const = 0;

    // Volumes are in [0, 1]; values outside are clamped. Unknown clips play nothing.
    virtual void PlayOneShot(const std::string& clip, float volume) = 0;
    virtual LoopId PlayLoop(const std::string& clip, float volume) = 0;
    virtual void SetLoopVolume(LoopId loop, float volume) = 0;
    virtual void StopLoop(LoopId loop) = 0;
    virtual bool IsLoopPlaying(LoopId loop) const = 0;

    // One music channel that loops its clip until stopped or replaced.
    virtual void PlayMusic(const std::string& clip, float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void StopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;

    virtual void SetMasterMute(bool mute) = 0;
    virtual bool masterMute() const = 0;
};

// The backend the game plays through. The program binds one at start-up; tests bind their own.
class Audio {
  public:
    static void Bind(std::shared_ptr<AudioBackend> backend);
    // Never null: a silent backend that drops everything when none is bound.
    static AudioBackend& backend();
    static bool bound();
};

}  // namespace td
