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
    // No loop starts, so the id is 0, which HeadlessAudio also returns for an unknown clip.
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

// The backend the program bound, or the stand-in until it binds one.
template <typename Backend, typename StandIn>
struct Binding {
    // Each pair of template arguments gets its own static, so audio and haptics never share a
    // slot. Being local, it is built on first use, and the returned reference lets Bind assign to
    // it.
    static std::shared_ptr<Backend>& bound() {
        static std::shared_ptr<Backend> backend;
        return backend;
    }
    static Backend& current() {
        static StandIn standIn;
        auto& b = bound();
        return b ? *b : standIn;
    }
};
using AudioBinding = Binding<AudioBackend, SilentAudio>;
using HapticsBinding = Binding<HapticsBackend, HeadlessHaptics>;

}  // namespace

// The previous backend loses this owner and may be destroyed, so references taken from backend()
// must not be kept across a Bind.
void Audio::Bind(std::shared_ptr<AudioBackend> backend) {
    AudioBinding::bound() = std::move(backend);
}

AudioBackend& Audio::backend() {
    return AudioBinding::current();
}

bool Audio::bound() {
    return AudioBinding::bound() != nullptr;
}

void Haptics::Bind(std::shared_ptr<HapticsBackend> backend) {
    HapticsBinding::bound() = std::move(backend);
}

HapticsBackend& Haptics::backend() {
    return HapticsBinding::current();
}

}  // namespace td
