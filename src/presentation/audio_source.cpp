/*
 * Sends a clip down one of three backend routes: music, loop or one-shot. The loop id and the
 * music flag remember what Play started, so that SetVolume, Stop and isPlaying can reach it;
 * one-shots leave no trace here and run to their end.
 */
#include "presentation/audio_source.h"

#include <algorithm>

namespace td {

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    AudioBackend& audio = Audio::backend();
    if (loop_) audio.SetLoopVolume(loop_, volume_);
    if (musicStarted_) audio.SetMusicVolume(volume_);
}

void AudioSource::Play() {
    if (!clip.valid()) return;
    AudioBackend& audio = Audio::backend();
    if (music) {
        audio.PlayMusic(clip.name, volume_);
        musicStarted_ = true;
    } else if (loop) {
        // The old loop ends first, because its id is about to be overwritten and nothing could
        // stop it afterwards.
        if (loop_) audio.StopLoop(loop_);
        loop_ = audio.PlayLoop(clip.name, volume_);
    } else {
        audio.PlayOneShot(clip.name, volume_);
    }
}

void AudioSource::Stop() {
    AudioBackend& audio = Audio::backend();
    if (loop_) audio.StopLoop(loop_);
    // Clearing both marks lets Stop run twice without effect, as when disabling is followed by
    // destruction.
    loop_ = 0;
    if (musicStarted_) audio.StopMusic();
    musicStarted_ = false;
}

bool AudioSource::isPlaying() const {
    AudioBackend& audio = Audio::backend();
    return (loop_ && audio.IsLoopPlaying(loop_)) || (musicStarted_ && audio.isMusicPlaying());
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (!oneShot.valid()) return;
    float v = volume_ * std::max(0.f, volumeScale);
    // A silent play would only take a channel from sounds that are heard.
    if (v <= 0.f) return;
    Audio::backend().PlayOneShot(oneShot.name, v);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

}  // namespace td
