/*
 * Turns an effect name and a distance into a one-shot on one shared source, or into a loop on a
 * source of its own. The static entry points go through Instance and do nothing while there is
 * none. One-shots pass through Find and then Falloff; loops use Find alone, so distance does not
 * change them.
 */
#include "presentation/audio_manager.h"

#include <algorithm>

#include "foundation/data.h"

namespace td {

void AudioManager::Awake() {
    if (!RegisterInstance(true)) return;
    volume = Data::GetInt("sfxEnabled", 1) == 1 ? 1.f : 0.f;
    if (!src) {
        AudioSource* own = GetComponent<AudioSource>();
        src = own ? own : gameObject()->AddComponent<AudioSource>();
    }
}

const AudioEffect* AudioManager::Find(const std::string& effectName) const {
    auto it = std::find_if(effects.begin(), effects.end(),
                           [&](const AudioEffect& e) { return e.name == effectName; });
    // The pointer leads into effects, so it is good only until that list changes; with duplicate
    // names the first entry wins.
    return it == effects.end() ? nullptr : &*it;
}

float AudioManager::Falloff(float distance) const {
    // Keeps the division below away from zero: without a positive falloff distance, only a sound
    // at the listener is heard.
    if (!(audioFalloffDistance > 0.f)) return distance <= 0.f ? 1.f : 0.f;
    // With a falloff distance of 5, a sound 2 away plays at 0.6 and one 7 away at 0.
    return std::clamp((audioFalloffDistance - distance) / audioFalloffDistance, 0.f, 1.f);
}

void AudioManager::PlayEffect(const std::string& effectName, float distance) {
    const AudioEffect* effect = Find(effectName);
    if (!effect || !src) return;
    src->PlayOneShot(effect->clip, volume * Falloff(distance));
}

void AudioManager::PlaySfx(const GameObject* source, const std::string& effectName, bool force) {
    AudioManager* manager = Instance;
    if (!manager) return;
    Vector3 listener(0.f);
    if (listenerPosition)
        if (std::optional<Vector3> at = listenerPosition()) listener = *at;
    // No source object counts as distance 0, so the effect plays at full volume.
    float distance = source ? glm::length(source->transform()->position() - listener) : 0.f;
    manager->PlayEffect(effectName, force ? 0.f : distance);
}

void AudioManager::PlayCarDestroyed(const GameObject* source) {
    AudioManager* manager = Instance;
    if (!manager || manager->carDestroyedEffects.empty()) return;
    int pick = Random::Range(0, static_cast<int>(manager->carDestroyedEffects.size()));
    PlaySfx(source, manager->carDestroyedEffects[static_cast<size_t>(pick)]);
}

AudioSource* AudioManager::PlayEditableSfx(const std::string& effectName) {
    AudioManager* manager = Instance;
    if (!manager) return nullptr;
    const AudioEffect* effect = manager->Find(effectName);
    Scene* scene = Scene::Active();
    if (!effect || !scene) return nullptr;
    GameObject* object = scene->CreateGameObject("TempSfx");
    auto* source = object->AddComponent<AudioSource>();
    // Clip, loop flag and volume are set before Play, which reads all three.
    source->clip = effect->clip;
    source->loop = true;
    source->SetVolume(manager->volume);
    source->Play();
    return source;
}

}  // namespace td
