/*
 * Spawns visual effects by name, taking an idle instance from that name's queue when there is one
 * and instantiating a template otherwise. Each spawn raises the instance's use number and starts a
 * timer that carries this number and the current pool generation. When the timer fires, an
 * outdated use is ignored, an outdated generation destroys the instance, and otherwise it goes
 * back to its queue. The queues, their parent object and the generation are static, so they do not
 * belong to one manager. Floating texts take a separate path and never enter the queues.
 */
#include "presentation/particle_manager.h"

#include <algorithm>

#include "platform/render.h"
#include "presentation/particle_template_obj.h"
#include "ui/text_float.h"

namespace td {

GameObject* ParticleManager::SpawnEffect(const std::string& particleName, const Vector3& position) {
    return SpawnEffect(particleName, position, nullptr);
}

// Gives null without a manager, for an unknown effect name, or when the template cannot be
// instantiated, so callers must check the result.
GameObject* ParticleManager::SpawnEffect(const std::string& particleName, const Vector3& position,
                                         Transform* parent) {
    return Instance ? Instance->SpawnParticle(particleName, position, parent) : nullptr;
}

namespace {
void StartSystems(GameObject& root) {
    for (ParticleSystem* ps : root.GetComponentsInChildren<ParticleSystem>())
        ps->Play();
}
}  // namespace

GameObject* ParticleManager::SpawnParticle(const std::string& particleName, const Vector3& position,
                                           Transform* parent) {
    auto listIt = pool.find(particleName);
    if (listIt != pool.end()) {
        auto& list = listIt->second;
        // An idle instance can be destroyed while it waits; its dead reference is dropped here
        // instead of being handed out.
        while (!list.empty() && !list.front())
            list.pop_front();
        if (!list.empty()) {
            GameObject* instance = list.front().get();
            list.pop_front();
            // Parent and position are set while the instance is still inactive, so it does not
            // show up at the far pool position first.
            instance->transform()->SetParent(parent, true);
            instance->transform()->SetPosition(position);
            instance->SetActive(true);
            StartSystems(*instance);
            ScheduleReturn(instance);
            return instance;
        }
    }
    auto entry = std::find_if(particles.begin(), particles.end(),
                              [&](const ParticleTemplate& p) { return p.templateName == particleName; });
    if (entry == particles.end()) return nullptr;
    const std::string& templ = entry->hasNoLightVersion ? entry->objectNoLight : entry->object;
    Log::Info("Spawned " + templ);
    GameObject* instance = Templates::Instantiate(templ, position, IdentityRotation(), parent, scene());
    if (!instance) return nullptr;
    auto* obj = instance->GetComponent<ParticleTemplateObj>();
    // A template without this component gets one with the default lifetime of 1. The name stored
    // below is the requested one, because it is the key of the queue the instance returns to.
    if (!obj) obj = instance->AddComponent<ParticleTemplateObj>();
    obj->effectName = particleName;
    ScheduleReturn(instance);
    return instance;
}

void ParticleManager::ScheduleReturn(GameObject* instance) {
    auto* obj = instance->GetComponent<ParticleTemplateObj>();
    if (!obj) return;
    // Each use schedules exactly one return, and only that use's return may pool the instance.
    unsigned long use = ++obj->use;
    Ref<GameObject> ref(instance);
    unsigned long generation = poolGeneration_;
    Utils::SetTimeout([ref, use, generation] { ReturnToPool(ref, use, generation); }, obj->destroyAfter);
}

void ParticleManager::ReturnToPool(const Ref<GameObject>& ref, unsigned long use, unsigned long generation) {
    if (!ref) return;  // destroyed meanwhile, for instance with the car it was parented to
    GameObject* instance = ref.get();
    auto* obj = instance->GetComponent<ParticleTemplateObj>();
    if (!obj || obj->use != use) return;  // a later use owns the instance now
    if (generation != poolGeneration_) {
        // The pool was cleared while this effect played: it belongs to the old set and is not reused.
        Destroy(instance);
        return;
    }
    // Made at the first return, and again if the earlier parent object was destroyed.
    if (!pooler) {
        GameObject* p = instance->scene()->CreateGameObject("Particle Pool");
        p->transform()->SetPosition(Vector3(kPoolPosition));
        pooler = p;
    }
    auto& list = pool[obj->effectName];
    // An instance queued twice would be handed to two callers at once.
    if (std::find(list.begin(), list.end(), ref) != list.end()) return;
    instance->transform()->SetParent(pooler->transform(), true);
    instance->SetActive(false);
    instance->transform()->SetPosition(Vector3(kPoolPosition));
    list.push_back(ref);
}

void ParticleManager::SpawnCoinEffect(int amount, const Vector3& position) {
    // The boost changes only the text: an amount of 5 shows as +10. With no callback set, the
    // plain amount is shown.
    int shown = isCashBoosted && isCashBoosted() ? amount * 2 : amount;
    SpawnTextParticle("+" + std::to_string(shown) + "<sprite=0>", position);
}

void ParticleManager::SpawnTextParticle(const std::string& text, const Vector3& position) {
    if (!Instance) return;
    GameObject* go =
        Templates::Instantiate(Instance->textFloat, position, IdentityRotation(), nullptr, Instance->scene());
    if (!go) return;
    if (auto* tf = go->GetComponent<TextFloat>()) tf->Init(text, position);
}

void ParticleManager::ClearPool() {
    pool.clear();
    ++poolGeneration_;
    if (pooler) {
        // A copy of the list, since destroying children may change the parent's own list during
        // the loop.
        std::vector<Transform*> children = pooler->transform()->children();
        for (Transform* c : children)
            Destroy(c->gameObject());
    }
}

}  // namespace td
