// The Audio and Haptics facades: the bound backend, or a silent one.
#include "platform/audio.h"

#include "platform/haptics.h"
#include "platform/headless/headless_haptics.h"

namespace td {

namespace {

// Drops everything; stands in until the program binds a backend.
class SilentAudio : public AudioBackend {
  public:
    bool available() const override { return false; }
    int sampleRate() const override { return 22050; }
    AudioClip LoadClip(const std::string&, const std::vector<float>&) override { return {}; }
    bool HasClip(const std::string&) const override { return false; }
    void PlayOneShot(const std::string&, float) override {}
    LoopId PlayLoop(const std::string&, float) override { return 0; }
    void SetLoopVolume(LoopId, float) override {}
    void StopLoop(LoopId) override {}
    bool IsLoopPlaying(LoopId) const override { return false; }
    void PlayMusic(const std::string&, float) override {}
    void SetMusicVolume(float) override {}
    void StopMusic() override {}
    bool isMusicPlaying() const override { return false; }
    void SetMasterMute(bool) override {}
    bool masterMute() const override { return false; }
};

std::shared_ptr<AudioBackend>& BoundAudio() {
    static std::shared_ptr<AudioBackend> backend;
    return backend;
}

std::shared_ptr<HapticsBackend>& BoundHaptics() {
    static std::shared_ptr<HapticsBackend> backend;
    return backend;
}

}  // namespace

void Audio::Bind(std::shared_ptr<AudioBackend> backend) {
    BoundAudio() = std::move(backend);
}

AudioBackend& Audio::backend() {
    static SilentAudio silent;
    auto& bound = BoundAudio();
    return bound ? *bound : silent;
}

bool Audio::bound() {
    return BoundAudio() != nullptr;
}

void Haptics::Bind(std::shared_ptr<HapticsBackend> backend) {
    BoundHaptics() = std::move(backend);
}

HapticsBackend& Haptics::backend() {
    static HeadlessHaptics unsupported;
    auto& bound = BoundHaptics();
    return bound ? *bound : unsupported;
}

}  // namespace td
