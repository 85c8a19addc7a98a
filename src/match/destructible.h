#pragma once
// Things in an arena that break: props (Destructible) that may pay the player a coin, supply drops
// (Drop) that hand out a powerup, hazards (Destructor) that destroy whatever touches them, and the
// markers Ground and StuntEnabler.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "vehicles/i_destructible.h"

namespace td {

class Collider;
class DropSpawner;
class Rigidbody;
class CarBase;

class Destructible : public Component, public IDestructible {
  public:
    int rewardCoins = 1;
    int rewardXp = 1;
    std::vector<std::string> effectNames{"destroyedDestructible"};
    std::string sfxName = "destroyedDestructible";
    bool isDestroyed = false;
    float coinChance = 0.5f;

    // Marks, shows and removes the prop; false when it was already broken (a second touch in the
    // same step breaks nothing).
    bool Destruct(bool force) override;
    bool CheckDestroyed() override { return isDestroyed; }
};

class Drop : public Component, public IDestructible {
  public:
    float gravityForce = 9.8f;
    Ref<GameObject> parachute;
    Rigidbody* rigidBody = nullptr;
    Ref<DropSpawner> spawner;
    Ref<GameObject> flare;
    bool destroyed = false;
    // Tints of the edge-of-screen marker's arrow and icon (built-in sprites stand in for the pictures).
    Color markerArrowTint{1.f, 1.f, 1.f, 1.f};
    Color markerIconTint{0.23f, 0.53f, 1.f, 1.f};

    // Where the marker of a package off screen goes, in pixels with rows running down: the centre p of
    // the icon, the half-size s, and the arrow's turn (degrees, measured with rows running down).
    struct Marker {
        Vector2 centre{0.f};
        float halfSize = 0.f;
        float degrees = 0.f;
    };
    static Marker MarkerFor(const Vector3& viewportPoint, int width, int height);

    // Breaks the package once; false on a second call.
    bool Destruct(bool force) override;
    bool CheckDestroyed() override { return false; }
    bool IsBroken() const { return destroyed; }

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;
    // Draws the edge-of-screen marker while the package is out of view; true when it drew.
    bool DrawMarker();
    void LateUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnDestroy() override;
};

class DropSpawner : public Component {
  public:
    bool canSpawn = false;
    float timeLeft = 5.f;
    float initDelay = 5.f;
    float nextDelay = 5.f;
    float spawnHeight = 10.f;
    float xzDistance = 6.f;
    std::string drop = "dropTemplate";
    std::vector<Ref<GameObject>> spawnedDrops;
    int dropsSpawned = 0;

    bool shouldSpawn() const;
    GameObject* SpawnDrop();
    Vector3 FindSpawnPosition();
    // Removes every package still in the scene and empties the list.
    void ClearDrops();

    void OnEnable() override;
    void Update() override;

    static DropSpawner* Current();
};

class Destructor : public Component {
  public:
    enum class DestructorType { Water = 0, Physical = 1 };
    DestructorType destructorType = DestructorType::Water;

    void OnTriggerEnter(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;
    // Destroys the destructible thing on `object` (or its parents) with force; true when it did.
    bool Hit(GameObject* object, const Vector3& at);
    static const std::vector<std::string>& EffectsFor(DestructorType type);
};

class Ground : public Component {};

class StuntEnabler : public Component {
  public:
    float stuntTime = 1.f;
};

}  // namespace td
