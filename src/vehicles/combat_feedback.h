#pragma once
// What a hit shows and sounds like: effects, sounds, vibration, coin bursts and the centre-screen
// callouts. The presentation and HUD code install the hooks; without them nothing is shown.
#include <functional>
#include <string>

#include "platform/engine.h"

namespace td {

struct CombatFeedback {
    // Returns the spawned effect object, or null.
    static inline std::function<GameObject*(const std::string& name, const Vector3& position,
                                            Transform* parent)>
        spawnEffect;
    static inline std::function<void(const std::string& name, GameObject* on)> playSfx;
    // A sound drawn from the car-destroyed list.
    static inline std::function<void(GameObject* on)> playCarDestroyed;
    static inline std::function<void()> vibrateHeavy;
    static inline std::function<void(int amount, const Vector3& position)> spawnCoinEffect;
    // The centre-screen message strip: NextText queues, ReplaceText replaces.
    static inline std::function<void(const std::string& text, Color color)> nextText;
    static inline std::function<void(const std::string& text, Color color)> replaceText;

    static GameObject* SpawnEffect(const std::string& name, const Vector3& position,
                                   Transform* parent = nullptr) {
        return spawnEffect ? spawnEffect(name, position, parent) : nullptr;
    }
    static void PlaySfx(const std::string& name, GameObject* on) {
        if (playSfx) playSfx(name, on);
    }
    static void PlayCarDestroyed(GameObject* on) {
        if (playCarDestroyed) playCarDestroyed(on);
    }
    static void VibrateHeavy() {
        if (vibrateHeavy) vibrateHeavy();
    }
    static void SpawnCoinEffect(int amount, const Vector3& position) {
        if (spawnCoinEffect) spawnCoinEffect(amount, position);
    }
    static void NextText(const std::string& text, Color color) {
        if (nextText) nextText(text, color);
    }
    static void ReplaceText(const std::string& text, Color color) {
        if (replaceText) replaceText(text, color);
    }
    static void Reset() {
        spawnEffect = {};
        playSfx = {};
        playCarDestroyed = {};
        vibrateHeavy = {};
        spawnCoinEffect = {};
        nextText = {};
        replaceText = {};
    }
};

}  // namespace td
