#pragma once
// CarBase: the component on every car. It owns the car's body and driver, thrusts, steers and levels
// the car every physics step, counts time outside the safe circle, runs the car's powerups, decides
// whether a hit destroys the car, and puts the car back on a spawn point.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "vehicles/car_driver.h"
#include "vehicles/car_input.h"
#include "vehicles/i_destructible.h"

namespace td {

class Rigidbody;
class ChainBuilder;
class CarScaler;
class MatchPlayer;
struct ShopCarModel;
struct Powerup;
struct ActivePowerup;
enum class PowerupType;

class CarBase : public Component, public IDestructible {
  public:
    CarBase();
    ~CarBase() override;

    // Scene-set values (the car template fills them from data/vehicles/car.json).
    Ref<GameObject> flagModel;
    Rigidbody* _rigidBody = nullptr;  // on the car's own object, lives with it
    Ref<ChainBuilder> chain;
    std::unique_ptr<CarDriver> driver;
    bool isOnGround = true;
    std::string carName = "YOU";
    bool isPlayer = false;
    std::vector<Ref<GameObject>> bowlerObjects;
    float shootingOffset = 0.275f;
    float shootingY = 0.1f;
    // Index of the rendered model in the car catalogue; -1 before the first render.
    int carShopModelIndex = -1;
    bool leftRocket = false;
    float carPower = 20.f;
    float carTurningPower = 200.f;
    float carMaxSpeed = 1.5f;
    float lastDelta = 0.f;
    float deltaShooting = 0.5f;
    CarInput currentInput;
    Vector3 centerOfMass{0.f};
    Ref<GameObject> modelLocation;
    Ref<GameObject> lastModel;
    Vector3 modelEuler{0.f};
    std::string overScreenArrow = "arrow";
    Color overScreenArrowTint{1.f, 1.f, 1.f, 1.f};
    bool isDestroyed = false;
    // What destroyed the car last ("the zone", a rival's name, "NAME's machine gun"), for the defeat
    // screens; set by whatever calls Destruct, cleared on respawn.
    std::string destroyedBy;
    float jumpTime = 0.f;
    float timeOutsideZone = 0.f;
    bool hasRespawned = false;
    // Seconds a destroyed bot that won its respawn roll stays away before it drives again.
    static inline float botRespawnDelay = 3.f;
    // A car comes back where no arena obstacle lies within this distance of its middle, if a spawn
    // point offers such a place.
    float respawnClearance = 0.5f;
    // Catalogue index of the flag a bot keeps for life; -1 until its first render.
    int flagTexture = -1;
    bool forceShoot = false;
    std::vector<ActivePowerup> powerups;

    // The ball object.
    GameObject* bowler() const { return _bowler.get(); }
    void SetBowler(GameObject* ball) { _bowler = ball; }

    // True exactly while a match is being played.
    bool isMoving() const;
    // Top forward speed: bots run slower at low player levels.
    float CarMaxSpeed() const;
    bool ShieldActive() const;
    void SetShieldActive(bool on);
    bool Shooting() const;
    // The catalogue entry of the rendered model, or null.
    const ShopCarModel* carShopModel() const;

    void MoveForward();
    void RotateBy(const Quaternion& q);
    // True when the car stands OUTSIDE the safe circle.
    bool InZone() const;
    void ApplyPowerup(const Powerup& pData);
    void ApplyRandomPowerup();

    bool Destruct(bool force) override;
    bool CheckDestroyed() override { return isDestroyed; }
    // quantum: use the arena's player spawn point (the rotation still advances).
    void Respawn(bool quantum);
    void Respawn(const Vector3& position, const Quaternion& rotation);
    // Respawns the car after the bots' respawn delay (none for the player), if it still exists and
    // the match still runs.
    Routine RespawnCorutine();
    void Erase();
    void RemoveAllVelocities();

    // Appearance (car_appearance.cpp).
    void RenderCar(int carModel);
    void RequestCarRender();

    // The car's record in the running match, or null.
    MatchPlayer* matchPlayer() const;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider* other) override;

    // While playing, a car the main camera does not see is marked by an arrow at the screen edge that
    // points towards it. True when the arrow was drawn.
    bool DrawOffScreenArrow() const;

    // Levelling of one Euler angle (pitch or roll) over one step: decays by 0.05 per second plus a
    // constant 120 degrees per second, then snaps to level.
    static float LevelAngle(float degrees, float step);

    // The firing step of the machine gun; the bullet code installs it.
    static inline void (*shootingStep)(CarBase& car) = nullptr;

  private:
    // Destroys the ball and chain objects (at once, or at the end of the frame) and forgets them.
    void DropChainObjects(bool immediate);
    void ContactWith(GameObject* other, bool isTrigger);
    Ref<GameObject> _bowler;
};

// The player's car; adds nothing.
class PlayerCar : public CarBase {};

}  // namespace td
