/*
 * Computes the music level from the clock whenever it is asked for, and Update passes it to the
 * source each frame. SetVolume only records a new start, goal and start time.
 */
#include "presentation/background_music.h"

#include <algorithm>
#include <cmath>

#include "foundation/data.h"

namespace td {

void BackgroundMusic::Awake() {
    if (!RegisterInstance()) return;
    baseMusic = Data::GetInt("muxEnabled", 1) == 1 ? 1.f : 0.f;
    if (!src) {
        AudioSource* own = GetComponent<AudioSource>();
        src = own ? own : gameObject()->AddComponent<AudioSource>();
        src->music = true;
    }
}

void BackgroundMusic::Start() {
    if (!isRegistered() || !src) return;
    src->SetVolume(volume() * baseMusic);
    if (!src->isPlaying()) src->Play();
}

void BackgroundMusic::Update() {
    if (!isRegistered() || !src) return;
    src->SetVolume(volume() * baseMusic);
}

float BackgroundMusic::volume() const {
    if (!(animationTime > 0.f)) return target_;
    float t = (Time::realtimeSinceStartup() - startedAt_) / animationTime;
    if (t >= 1.f) return target_;
    // Moving from 1 to 0 over 0.2 s, the factor is 0.75 after 0.05 s.
    return from_ + (target_ - from_) * std::max(0.f, t);
}

void BackgroundMusic::SetVolume(float val) {
    // Asking again for the goal it is already moving to does not restart the move.
    if (std::abs(target_ - val) <= 0.01f) return;
    // Must come before the next two lines, since volume() reads the fields they change; a move
    // interrupted halfway continues from its present level.
    from_ = volume();
    target_ = val;
    startedAt_ = Time::realtimeSinceStartup();
}

}  // namespace td
