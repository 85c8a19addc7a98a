/*
 * Simulates sound playback as bookkeeping: clips are stored by name, and starting a known one
 * appends to a record that tests read back. Loops and music also keep current state, which volume
 * changes and stops update without touching the record. A clip must therefore be loaded before it
 * is played.
 */
#include "platform/headless/headless_audio.h"

#include <algorithm>

namespace td {

namespace {
float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
}  // namespace

AudioClip HeadlessAudio::LoadClip(const std::string& name, const std::vector<float>& samples) {
    if (name.empty()) return {};
    clips_[name] = samples;
    // The length in seconds is samples over rate: 11025 samples at 22050 give 0.5.
    return {name, static_cast<float>(samples.size()) / static_cast<float>(sampleRate_)};
}

void HeadlessAudio::PlayOneShot(const std::string& clip, float volume) {
    if (!HasClip(clip)) return;
    played_.push_back({Played::Kind::OneShot, clip, Clamp01(volume)});
}

AudioBackend::LoopId HeadlessAudio::PlayLoop(const std::string& clip, float volume) {
    // Ids count up from 1, so 0 can stand for a loop that never started.
    if (!HasClip(clip)) return 0;
    LoopId id = nextLoop_++;
    loops_[id] = {clip, Clamp01(volume)};
    played_.push_back({Played::Kind::Loop, clip, Clamp01(volume)});
    return id;
}

void HeadlessAudio::SetLoopVolume(LoopId loop, float volume) {
    auto it = loops_.find(loop);
    if (it != loops_.end()) it->second.volume = Clamp01(volume);
}

void HeadlessAudio::StopLoop(LoopId loop) {
    // Erasing an unknown or already stopped id does nothing.
    loops_.erase(loop);
}

void HeadlessAudio::PlayMusic(const std::string& clip, float volume) {
    // An unknown clip leaves the current music and its volume as they were.
    if (!HasClip(clip)) return;
    music_ = clip;
    musicVolume_ = Clamp01(volume);
    played_.push_back({Played::Kind::Music, clip, musicVolume_});
}

void HeadlessAudio::SetMusicVolume(float volume) {
    musicVolume_ = Clamp01(volume);
}

int HeadlessAudio::CountOneShots(const std::string& clip) const {
    return static_cast<int>(std::count_if(played_.begin(), played_.end(), [&](const Played& p) {
        return p.kind == Played::Kind::OneShot && p.clip == clip;
    }));
}

float HeadlessAudio::LoopVolume(LoopId loop) const {
    auto it = loops_.find(loop);
    return it == loops_.end() ? -1.f : it->second.volume;
}

const std::vector<float>& HeadlessAudio::ClipSamples(const std::string& name) const {
    // Static, so the reference returned for an unknown name stays valid.
    static const std::vector<float> none;
    auto it = clips_.find(name);
    return it == clips_.end() ? none : it->second;
}

}  // namespace td
