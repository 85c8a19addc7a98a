#pragma once
// The one place where visual effects start: a named effect at a position (optionally parented),
// reusing an idle pooled instance when there is one, and returning every instance to the pool after
// the effect's own lifetime. It also shows the floating coin texts.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/utils.h"
#include "platform/engine.h"

namespace td {

struct ParticleTemplate {
    std::string templateName;  // the effect name callers use
    bool hasNoLightVersion = false;
    std::string object;  // template names (Templates registry)
    std::string objectNoLight;
};

class ParticleManager : public SingletonComponent<ParticleManager> {
  public:
    std::string textFloat = "textFloat";  // template of the floating text
    std::vector<ParticleTemplate> particles;

    // Idle instances per effect name, oldest first, and their parent; shared by the whole program.
    static inline std::map<std::string, std::deque<Ref<GameObject>>> pool;
    static inline Ref<GameObject> pooler;
    // Whether the coin boost doubles shown coins (the game manager answers it).
    static inline std::function<bool()> isCashBoosted;

    void Awake() override { RegisterInstance(); }

    static GameObject* SpawnEffect(const std::string& particleName, const Vector3& position);
    static GameObject* SpawnEffect(const std::string& particleName, const Vector3& position,
                                   Transform* parent);
    GameObject* SpawnParticle(const std::string& particleName, const Vector3& position, Transform* parent);
    static void SpawnCoinEffect(int amount, const Vector3& position);
    static void SpawnTextParticle(const std::string& text, const Vector3& position);
    // Forgets and destroys the idle instances; effects still playing are destroyed when their time
    // is up instead of coming back.
    static void ClearPool();

    static constexpr float kPoolPosition = 10000.f;

  private:
    static void ReturnToPool(const Ref<GameObject>& instance, unsigned long use, unsigned long generation);
    static void ScheduleReturn(GameObject* instance);
    static inline unsigned long poolGeneration_ = 1;
};

}  // namespace td
