/*
 * Fades a looping sound out and destroys its object once the volume falls below zero, and keeps a
 * program-wide list of the faders marked gameMgr. A fader joins that list in its first update with
 * the flag set, not when it is created, and leaves it in OnDestroy.
 */
#include "presentation/sfx_coins_fade.h"

#include <algorithm>

#include "presentation/audio_manager.h"

namespace td {

std::vector<Ref<SfxCoinsFade>>& SfxCoinsFade::Listed() {
    static std::vector<Ref<SfxCoinsFade>> list;
    return list;
}

std::vector<SfxCoinsFade*> SfxCoinsFade::gameMgred() {
    auto& list = Listed();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<SfxCoinsFade>& r) { return !r; }),
               list.end());
    std::vector<SfxCoinsFade*> out;
    for (auto& r : list)
        out.push_back(r.get());
    return out;
}

void SfxCoinsFade::Awake() {
    if (!source) source = GetComponent<AudioSource>();
}

void SfxCoinsFade::Update() {
    if (gameMgr && !listed_) {
        Listed().push_back(this);
        listed_ = true;
    }
    // At the default speed of 2, a volume of 1 is gone after about half a second.
    if (!playing) cVolume -= fadeSpeed * Time::deltaTime();
    // The loop follows the effects setting too, so with effects off the counter stays silent.
    float effects = AudioManager::Instance ? AudioManager::Instance->volume : 1.f;
    // The clamp covers the last frame, where cVolume has already dropped below 0.
    if (source) source->SetVolume(std::max(0.f, cVolume) * effects);
    if (cVolume < 0.f) td::Destroy(gameObject());
}

void SfxCoinsFade::OnDestroy() {
    if (!listed_) return;
    auto& list = Listed();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<SfxCoinsFade>& r) { return !r || r.get() == this; }),
               list.end());
}

}  // namespace td
