/*
 * Ties the combat and audio code to the presentation layer through static hooks, so the callers
 * need not know what plays an effect. Connecting builds an effects object in the scene, loads the
 * effect catalogue and fills the hooks; disconnecting empties them. The hooks are globals that
 * outlast the scene, which is why the second call is needed.
 */
#include "content/game_feedback.h"

#include "foundation/utils.h"
#include "match/game_manager.h"
#include "platform/engine.h"
#include "presentation/audio_manager.h"
#include "presentation/effect_catalogue.h"
#include "presentation/particle_manager.h"
#include "presentation/vibra_manager.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"

namespace td {

void ConnectGameFeedback(Scene& scene, const std::string& dataDir) {
    GameObject* effects = scene.CreateGameObject("Effects");
    if (!scene.FindObjectOfType<Utils>()) effects->AddComponent<Utils>();
    auto* particles = effects->AddComponent<ParticleManager>();
    particles->particles = LoadEffectCatalogue(dataDir + "/effects.json");
    RegisterTextFloatTemplate();

    // GameManager is looked up on each call, not captured, so the hook can be set before a manager
    // exists and answers false without one.
    ParticleManager::isCashBoosted = [] {
        return GameManager::Instance && GameManager::Instance->IsCashBoosted();
    };
    // With no manager or no player car there is no position to give, and the result is an empty
    // optional.
    AudioManager::listenerPosition = []() -> std::optional<Vector3> {
        if (!GameManager::Instance || !GameManager::Instance->playerCar) return std::nullopt;
        return GameManager::Instance->playerCar->transform()->position();
    };
    CombatFeedback::spawnEffect = [](const std::string& name, const Vector3& position, Transform* parent) {
        return ParticleManager::SpawnEffect(name, position, parent);
    };
    CombatFeedback::spawnCoinEffect = [](int amount, const Vector3& position) {
        ParticleManager::SpawnCoinEffect(amount, position);
    };
    CombatFeedback::playSfx = [](const std::string& name, GameObject* on) {
        AudioManager::PlaySfx(on, name);
    };
    CombatFeedback::playCarDestroyed = [](GameObject* on) { AudioManager::PlayCarDestroyed(on); };
    CombatFeedback::vibrateHeavy = [] {
        if (VibraManager::Instance) VibraManager::Instance->playVibraHeavy();
    };
}

void DisconnectGameFeedback() {
    ParticleManager::isCashBoosted = {};
    AudioManager::listenerPosition = {};
    CombatFeedback::spawnEffect = {};
    CombatFeedback::spawnCoinEffect = {};
    CombatFeedback::playSfx = {};
    CombatFeedback::playCarDestroyed = {};
    CombatFeedback::vibrateHeavy = {};
}

}  // namespace td
