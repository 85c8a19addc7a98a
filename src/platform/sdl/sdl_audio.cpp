/*
 * Turns mono float samples into 16-bit stereo chunks kept by name and plays them on mixer
 * channels. LoadClip must have stored a name before it can be played; the play calls ignore an
 * unknown one. One-shots and loops get their channel from TakeChannel, and channels_ records the
 * use of each, its index being the mixer's channel number. Music skips that table and drives
 * channel 0 directly. If the device did not open, open_ stays false and the play calls return
 * early.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace td {

namespace {
constexpr int kMusicChannel = 0;

// Clamps first, so 0.5 gives 64 of 128 and 1.7 gives the full 128.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio(const Settings& settings) : frequency_(settings.frequency) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(Str("Audio: no sound device (", SDL_GetError(), "); the game plays silently"));
        return;
    }
    // Changes are not allowed, so SDL converts to the device and our chunks keep this exact format.
    if (Mix_OpenAudioDevice(settings.frequency, AUDIO_S16SYS, 2, settings.bufferFrames, nullptr, 0) != 0) {
        Log::Warning(Str("Audio: no sound device (", Mix_GetError(), "); the game plays silently"));
        // The destructor returns early when open_ is false, so the subsystem has to be given back
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    // At least two, so that one channel is left for sounds beside the music.
    int count = std::max(2, settings.channels);
    Mix_AllocateChannels(count);
    Mix_ReserveChannels(1);
    channels_.assign(static_cast<size_t>(count), Channel{});
    Log::Info(Str("Audio: ", SDL_GetCurrentAudioDriver(), " at ", frequency_, " Hz, ", count, " channels"));
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // Playback stops before the chunks and their sample buffers go away, and the device closes
    // last.
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_)
        Mix_FreeChunk(clip.chunk);
    clips_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioClip SdlAudio::LoadClip(const std::string& name, const std::vector<float>& samples) {
    if (name.empty()) return {};
    // The length is worked out even without a device: 22050 samples at 44100 Hz give 0.5 seconds.
    AudioClip handle{name, static_cast<float>(samples.size()) / static_cast<float>(frequency_)};
    if (!open_) return handle;
    if (auto it = clips_.find(name); it != clips_.end()) {
        // A clip that is being replaced must not be mixed any more.
        for (size_t ch = 0; ch < channels_.size(); ++ch)
            if (Mix_GetChunk(static_cast<int>(ch)) == it->second.chunk) Mix_HaltChannel(static_cast<int>(ch));
        Mix_FreeChunk(it->second.chunk);
        clips_.erase(it);
    }
    Clip clip;
    clip.frames.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // NaN and infinity become silence, and the clamp keeps the product within int16_t: 1 gives
        // 32767, -1 gives -32767.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
        auto v = static_cast<int16_t>(std::lround(s * 32767.f));
        clip.frames[2 * i] = v;
        clip.frames[2 * i + 1] = v;
    }
    // An empty clip becomes one silent stereo frame, so the chunk never has zero length.
    if (clip.frames.empty()) clip.frames.assign(2, 0);
    // QuickLoad_RAW keeps our buffer, which lives in the map as long as the chunk.
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.frames.data()),
                                   static_cast<Uint32>(clip.frames.size() * sizeof(int16_t)));
    if (!clip.chunk) {
        Log::Warning(Str("Audio: cannot load the clip '", name, "': ", Mix_GetError()));
        return handle;
    }
    // Moving the vector keeps its heap buffer, so the pointer inside the chunk stays valid; a copy
    // would leave it pointing at freed memory.
    clips_.emplace(name, std::move(clip));
    return handle;
}

Mix_Chunk* SdlAudio::Find(const std::string& clip) const {
    auto it = clips_.find(clip);
    return it == clips_.end() ? nullptr : it->second.chunk;
}

// Finished one-shots are noticed here, by asking the mixer, as nothing marks them Free when they
// end. With one-shots of startedAt 5 and 3 still playing and no idle channel, the second is taken.
// Loops are never taken.
int SdlAudio::TakeChannel() {
    int oldest = -1;
    for (size_t i = 1; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        int ch = static_cast<int>(i);
        if (c.use == Use::Free || (c.use == Use::OneShot && !Mix_Playing(ch))) return ch;
        if (c.use == Use::OneShot &&
            (oldest < 0 || c.startedAt < channels_[static_cast<size_t>(oldest)].startedAt))
            oldest = ch;
    }
    return oldest;
}

int SdlAudio::LoopChannel(LoopId loop) const {
    if (loop == 0) return -1;
    for (size_t i = 1; i < channels_.size(); ++i)
        if (channels_[i].use == Use::Loop && channels_[i].loop == loop) return static_cast<int>(i);
    return -1;
}

void SdlAudio::PlayOneShot(const std::string& clip, float volume) {
    Mix_Chunk* chunk = open_ ? Find(clip) : nullptr;
    if (!chunk) return;
    int ch = TakeChannel();
    if (ch < 0) return;
    // The channel may still be playing a stolen one-shot. The volume is set before the start so
    // the new sound does not begin at the old level.
    Mix_HaltChannel(ch);
    Mix_Volume(ch, MixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, 0) < 0) return;
    channels_[static_cast<size_t>(ch)] = {Use::OneShot, 0, ++plays_};
}

AudioBackend::LoopId SdlAudio::PlayLoop(const std::string& clip, float volume) {
    Mix_Chunk* chunk = open_ ? Find(clip) : nullptr;
    if (!chunk) return 0;
    int ch = TakeChannel();
    if (ch < 0) return 0;
    Mix_HaltChannel(ch);
    Mix_Volume(ch, MixVolume(volume));
    if (Mix_PlayChannel(ch, chunk, -1) < 0) return 0;
    // Ids start at 1, which leaves 0 to mean that no loop was started; LoopChannel rejects it.
    LoopId id = nextLoop_++;
    channels_[static_cast<size_t>(ch)] = {Use::Loop, id, ++plays_};
    return id;
}

void SdlAudio::SetLoopVolume(LoopId loop, float volume) {
    int ch = LoopChannel(loop);
    if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void SdlAudio::StopLoop(LoopId loop) {
    int ch = LoopChannel(loop);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channels_[static_cast<size_t>(ch)] = Channel{};
}

bool SdlAudio::IsLoopPlaying(LoopId loop) const {
    return LoopChannel(loop) >= 0;
}

void SdlAudio::PlayMusic(const std::string& clip, float volume) {
    Mix_Chunk* chunk = open_ ? Find(clip) : nullptr;
    if (!chunk) return;
    Mix_HaltChannel(kMusicChannel);
    Mix_Volume(kMusicChannel, MixVolume(volume));
    if (Mix_PlayChannel(kMusicChannel, chunk, -1) >= 0) music_ = clip;
}

void SdlAudio::SetMusicVolume(float volume) {
    if (open_) Mix_Volume(kMusicChannel, MixVolume(volume));
}

void SdlAudio::StopMusic() {
    if (open_) Mix_HaltChannel(kMusicChannel);
    music_.clear();
}

bool SdlAudio::isMusicPlaying() const {
    // music_ alone does not prove that channel 0 is sounding, so the mixer is asked too.
    return open_ && !music_.empty() && Mix_Playing(kMusicChannel);
}

void SdlAudio::SetMasterMute(bool mute) {
    mute_ = mute;
    // The master volume works on top of the channel volumes, so unmuting brings back each sound's
    // own level.
    if (open_) Mix_MasterVolume(mute ? 0 : MIX_MAX_VOLUME);
}

}  // namespace td
