/*
 * Runs a car's life: driving, powerups, contacts, destruction and return. Update first handles
 * time spent outside the safe circle, then takes the driver's input, fires and ages powerups;
 * FixedUpdate turns that stored input into motion. Destruct decides whether shield or phantom
 * kills absorb a blow, and may start the routine that calls Respawn for a bot. isDestroyed ties
 * these together: it blocks a second destruction and tells the routine that the car is still down.
 */
#include "vehicles/car_base.h"

#include <cmath>

#include "foundation/extensions.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "vehicles/bowler.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_scaler.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/game_link.h"
#include "vehicles/off_screen_arrow.h"

namespace td {

CarBase::CarBase() = default;
CarBase::~CarBase() = default;

void CarBase::Awake() {
    _rigidBody = gameObject()->GetComponent<Rigidbody>();
    if (_rigidBody) _rigidBody->SetCenterOfMass(centerOfMass);
}

// True while a match is being played, whatever the car's speed.
bool CarBase::isMoving() const {
    return GameLink::Current().IsPlaying();
}

float CarBase::CarMaxSpeed() const {
    if (isPlayer) return carMaxSpeed;
    // Bots are slower at low player levels: the factor is 0.7 at level 0, 0.85 at 5, and 1 from 10
    // on.
    const float factor = std::min(0.7f + 0.03f * static_cast<float>(GameLink::Current().PlayerLevel()), 1.f);
    return carMaxSpeed * factor;
}

bool CarBase::ShieldActive() const {
    for (const ActivePowerup& a : powerups)
        if (a.basePowerup.powerup == PowerupType::SHIELD) return true;
    return false;
}

bool CarBase::Shooting() const {
    for (const ActivePowerup& a : powerups)
        if (a.basePowerup.powerup == PowerupType::MACHINEGUN) return true;
    return false;
}

const ShopCarModel* CarBase::carShopModel() const {
    const auto& cars = GameLink::Current().Cars();
    if (carShopModelIndex < 0 || carShopModelIndex >= static_cast<int>(cars.size())) return nullptr;
    return &cars[static_cast<size_t>(carShopModelIndex)];
}

MatchPlayer* CarBase::matchPlayer() const {
    return GameLink::Current().PlayerForCar(this);
}

// Brings an angle towards 0 by a share scaled to the step length, then by a fixed 120 degrees per
// second so that it arrives. 350 is read as -10; at step 0.02 it shrinks to about -9.42 and then
// moves 2.4 to about -7.02. What is within 2.4 after shrinking becomes exactly 0.
float CarBase::LevelAngle(float degrees, float step) {
    float a = degrees > 180.f ? degrees - 360.f : degrees;
    a *= std::pow(0.05f, step);
    const float snap = 120.f * step;
    if (std::fabs(a) < snap) return 0.f;
    return a > 0.f ? a - snap : a + snap;
}

void CarBase::FixedUpdate() {
    const float step = Time::fixedDeltaTime();
    jumpTime -= step;
    if (!_rigidBody) return;
    if (isMoving() && (isOnGround || jumpTime > 0.f)) MoveForward();
    if (isMoving() && isOnGround) {
        // Turning grows with speed, so a standing car cannot turn. The velocity is read after
        // MoveForward has removed its sideways part.
        const float yaw =
            currentInput.turningSpeed * carTurningPower * Magnitude(_rigidBody->velocity()) * step;
        if (yaw != 0.f) RotateBy(AngleAxis(yaw, vec3::up));
    }
    // Levelling waits until the stunt time is used up; until then this step leaves the tilt alone.
    if (jumpTime < 0.f) {
        const Vector3 e = transform()->eulerAngles();
        const float x = LevelAngle(e.x, step);
        const float z = LevelAngle(e.z, step);
        if (x != e.x || z != e.z) transform()->SetEulerAngles(Vector3(x, e.y, z));
    }
}

// Keeps the speed along the nose and the vertical speed, and drops the sideways part so the car
// does not slide. Facing (0, 0, 1), a velocity of (3, -2, 8) becomes (0, -2, 8). The push fades
// towards top speed: at 8 of 10 it is a fifth of carPower. _rigidBody is used without a test,
// because FixedUpdate has already checked it.
void CarBase::MoveForward() {
    const Vector3 f = transform()->forward();
    const Vector3 v = _rigidBody->velocity();
    const Vector3 p = f * glm::dot(f, v);
    const float maxSpeed = CarMaxSpeed();
    const float along = Magnitude(p);
    if (along < maxSpeed && maxSpeed > 0.f)
        _rigidBody->AddForce(Vector3(f.x, 0.f, f.z) * carPower * (maxSpeed - along) / maxSpeed);
    _rigidBody->SetVelocity(p + Vector3(0.f, (v - p).y, 0.f));
}

// Velocity turns with the car; otherwise MoveForward's next projection on the new heading would
// cut off part of the speed.
void CarBase::RotateBy(const Quaternion& q) {
    transform()->SetRotation(transform()->rotation() * q);
    if (_rigidBody) _rigidBody->SetVelocity(q * _rigidBody->velocity());
}

// True when the car is outside the circle, measured on the ground plane from the world's origin;
// false when there is no circle.
bool CarBase::InZone() const {
    const std::optional<float> radius = GameLink::Current().ZoneRadius();
    if (!radius) return false;
    const Vector3 p = transform()->position();
    return Magnitude(Vector3(p.x, 0.f, p.z)) > *radius;
}

void CarBase::Update() {
    if (InZone() && GameLink::Current().IsPlaying())
        timeOutsideZone += Time::deltaTime();
    else
        timeOutsideZone = 0.f;
    // The stay outside has to be unbroken: coming back in, or a match not being played, sets the
    // timer to 0. The forced Destruct below goes through shield and phantom kills.
    if (GameLink::Current().ZoneRadius() && timeOutsideZone > GameLink::Current().ZoneKillTime() &&
        !isDestroyed) {
        CombatFeedback::SpawnEffect("carDestroyedZone", transform()->position());
        destroyedBy = "the zone";
        Destruct(true);
        return;
    }
    if (driver) currentInput = driver->GetCurrentInput();
    if (shootingStep) shootingStep(*this);

    const bool playing = GameLink::Current().IsPlaying();
    // Powerups age only in play and after the shooting step, so a gun can still fire in the frame
    // in which it runs out. Deactivate comes before the erase, because the entry holds the
    // references to its effect and saw.
    for (ActivePowerup& a : powerups) {
        if (playing) a.activeTime -= Time::deltaTime();
        if (a.activeTime < 0.f) a.Deactivate();
    }
    std::erase_if(powerups, [](const ActivePowerup& a) { return a.activeTime < 0.f; });
}

void CarBase::ApplyPowerup(const Powerup& pData) {
    ActivePowerup a(pData);
    const ShopCarModel* model = carShopModel();
    const Vector3 delta = model ? model->effectDelta : vec3::zero;
    if (GameObject* effect =
            CombatFeedback::SpawnEffect(pData.effectName, transform()->position() + delta, transform())) {
        a.spawnedEffect = effect;
        if (model) effect->transform()->SetLocalScale(model->effectScale);
    }
    CombatFeedback::PlaySfx(pData.sfxName, gameObject());
    if (pData.powerup == PowerupType::CHAINSAW) {
        Transform* mount = Extensions::FindRecursive(transform(), "CHAINSAW");
        const Vector3 anchor = mount ? mount->position() : transform()->position();
        if (GameObject* saw =
                Templates::Instantiate(pData.additionalTemplate, anchor, transform()->rotation(), transform(),
                                       gameObject()->scene())) {
            a.toDestroy.emplace_back(saw);
            if (auto* ext = saw->GetComponentInChildren<BowlerExtension>(true))
                if (GameObject* ball = bowler()) ext->bowler = ball->GetComponent<Bowler>();
        }
    }
    powerups.push_back(std::move(a));
}

void CarBase::ApplyRandomPowerup() {
    // Earlier powerups end before the draw, a shield included, so an empty catalogue leaves the
    // car with none.
    for (ActivePowerup& a : powerups)
        a.Deactivate();
    powerups.clear();
    const std::vector<const Powerup*> basic = GameLink::Current().BasicPowerups();
    if (basic.empty()) {
        Log::Error("No basic powerups to choose from");
        return;
    }
    const Powerup* pick = basic[static_cast<size_t>(Random::Range(0, static_cast<int>(basic.size())))];
    ApplyPowerup(*pick);
    if (isPlayer)
        CombatFeedback::ReplaceText(std::string(PowerupDisplayName(pick->powerup)) + "!", Color{1, 1, 1, 1});
}

void CarBase::SetShieldActive(bool on) {
    if (!on) {
        for (ActivePowerup& a : powerups)
            if (a.basePowerup.powerup == PowerupType::SHIELD) a.Deactivate();
        std::erase_if(powerups,
                      [](const ActivePowerup& a) { return a.basePowerup.powerup == PowerupType::SHIELD; });
        return;
    }
    const Powerup* entry = GameLink::Current().GetPowerup(PowerupType::SHIELD);
    if (!entry) {
        Log::Error("No shield in the powerup catalogue");
        return;
    }
    // A running shield gets its full time again instead of a second entry. An infinite one takes
    // the largest float, which Update's small subtractions leave unchanged by rounding.
    for (ActivePowerup& a : powerups)
        if (a.basePowerup.powerup == PowerupType::SHIELD) {
            a.activeTime =
                entry->infinite ? std::numeric_limits<float>::max() : static_cast<float>(entry->time);
            return;
        }
    ApplyPowerup(*entry);
}

void CarBase::LateUpdate() {
    if (Draw2D::enabled()) DrawOffScreenArrow();
}

bool CarBase::DrawOffScreenArrow() const {
    if (!isMoving() || isDestroyed) return false;
    Camera* cam = Camera::main();
    if (!cam) return false;
    const std::optional<OffScreenArrow> arrow = OffScreenArrow::For(
        cam->WorldToViewportPoint(transform()->position()), Screen::width(), Screen::height());
    if (!arrow) return false;
    // The angle is measured with rows running down; the sprite turns counter-clockwise as seen.
    Draw2D::SpriteAt(Draw2D::Sprite::Arrow, arrow->anchor, arrow->halfSize, -arrow->angleDegrees,
                     overScreenArrowTint, kWorldMarkerOrder);
    return true;
}

// Returns true only for the call that breaks the car; Bowler::Hit counts a kill on that. Without
// force a shield is used up and saves the car, and if there is none, phantomKills above 0 save it.
// With force the shield is removed too, but the car still breaks.
bool CarBase::Destruct(bool force) {
    if (isDestroyed) return false;
    if (ShieldActive()) {
        SetShieldActive(false);
        if (!force) return false;
    } else if (!force) {
        if (MatchPlayer* me = matchPlayer(); me && me->phantomKills > 0) {
            CombatFeedback::SpawnEffect("damagedCar", transform()->position());
            return false;
        }
    }
    isDestroyed = true;
    if (driver) driver->OnDeath();
    gameObject()->SetActive(false);
    for (auto& o : bowlerObjects)
        if (GameObject* g = o.get()) Destroy(g);
    CombatFeedback::SpawnEffect("destroyedCar", transform()->position());

    // A destroyed bot early in a match may come back once, with a chance that falls with the clock.
    if (!isPlayer && !hasRespawned &&
        GameLink::Current().TimeLeft() >
            GameLink::Current().RespawnLockMult() * GameLink::Current().GameTime() &&
        GameLink::Current().GameTime() > 0.f &&
        Random::value() < GameLink::Current().TimeLeft() / GameLink::Current().GameTime()) {
        // The one return is used up here, before the wait. With 90 of 180 seconds left, the draw
        // had to be below 0.5.
        hasRespawned = true;
        // The car's own object is inactive now, so the routine runs on the arena's manager.
        if (CarArena* arena = CarArena::current)
            if (Component* host = arena->RoutineHost()) host->StartCoroutine(RespawnCorutine());
    }
    return true;
}

namespace {
// A bot comes back inside the circle: the next spawn point of the rotation that lies in it, else the
// first one offered, pulled in towards the centre.
void TakeSpawnInsideCircle(CarArena& arena, Vector3& position, Quaternion& rotation) {
    const std::optional<float> radius = GameLink::Current().ZoneRadius();
    if (!radius) return;
    // A fifth of the radius stays as a margin at the edge.
    auto inside = [&](const Vector3& at) { return Magnitude(Vector3(at.x, 0.f, at.z)) < *radius * 0.8f; };
    if (inside(position)) return;
    const Vector3 first = position;
    const Quaternion firstRotation = rotation;
    for (int tries = 0; tries < 16; ++tries) {
        if (!arena.SpawnPoint(false, position, rotation)) break;
        if (inside(position)) return;
    }
    const Vector3 flat(first.x, 0.f, first.z);
    const float length = Magnitude(flat);
    // Half the radius out, in the first point's direction: with radius 40, (60, 80) lies 100 out
    // and becomes (12, 16), 20 out. A point at the centre has no direction and stays.
    position = length > 0.001f ? flat * (*radius * 0.5f / length) : flat;
    rotation = firstRotation;
}

// Whether a car put down at `at` (on the ground) would stand inside an arena obstacle: the scattered
// bushes and rocks can cover a spawn point, and a car put inside one is squeezed between it and the
// ground until the solver has pushed it out.
bool BlockedByObstacle(const Vector3& at, float ground, float clearance) {
    // The sphere is raised by its own radius so it rests on the ground instead of reaching below.
    const Vector3 middle(at.x, ground + clearance, at.z);
    return !Physics::OverlapSphere(middle, clearance, 1 << kObstacleLayer, false).empty();
}
}  // namespace

// Picks the place, then hands over to the other Respawn, which rebuilds the car there. If the
// arena gives no spawn point, the car stays as it was.
void CarBase::Respawn(bool quantum) {
    CarArena* arena = CarArena::Placed();
    if (!arena) {
        Log::Warning("No arena to respawn in");
        return;
    }
    Vector3 position;
    Quaternion rotation;
    if (!arena->SpawnPoint(quantum, position, rotation)) return;
    if (!isPlayer) TakeSpawnInsideCircle(*arena, position, rotation);
    // A car sent to the spawn points in turn takes the next ones until one is clear (a bot's inside the
    // circle as above); the player's own spawn point stays. With none clear it goes where it was sent.
    const float ground = arena->GroundHeight();
    if (!quantum && respawnClearance > 0.f && BlockedByObstacle(position, ground, respawnClearance)) {
        const Vector3 first = position;
        const Quaternion firstRotation = rotation;
        bool clear = false;
        for (int tries = 0; tries < 16 && !clear; ++tries) {
            if (!arena->SpawnPoint(false, position, rotation)) break;
            if (!isPlayer) TakeSpawnInsideCircle(*arena, position, rotation);
            clear = !BlockedByObstacle(position, ground, respawnClearance);
        }
        if (!clear) {
            position = first;
            rotation = firstRotation;
        }
    }
    if (isPlayer)
        if (CarController* c = GameLink::PlayerController()) {
            c->currentPos = Vector2(0.f);
            c->clickedPos = Vector2(0.f);
        }
    Respawn(position, rotation);
    // Velocities are cleared after the rebuild, so the new ball is stopped too.
    RemoveAllVelocities();
    if (driver) driver->ResetControl();
}

void CarBase::Respawn(const Vector3& position, const Quaternion& rotation) {
    timeOutsideZone = 0.f;
    for (ActivePowerup& a : powerups)
        a.Deactivate();
    powerups.clear();
    CarArena* arena = CarArena::Placed();
    const float ground = arena ? arena->GroundHeight() : 0.f;
    // The spawn point's own height is dropped in favour of the arena's ground.
    const Vector3 place = Vector3(position.x, 0.f, position.z) + vec3::up * ground;
    if (_rigidBody)
        _rigidBody->Teleport(place, rotation);
    else
        transform()->SetPositionAndRotation(place, rotation);
    // The car returns to play with a new chain and ball (a bot too: it drives again after its respawn).
    DropChainObjects(true);
    gameObject()->SetActive(true);
    if (ChainBuilder* c = chain.get()) c->Build();
    // Leftover phantom kills would otherwise absorb the next blow.
    if (MatchPlayer* me = matchPlayer()) me->phantomKills = 0;
    destroyedBy.clear();
    if (auto* scaler = gameObject()->GetComponent<CarScaler>()) scaler->forceUpdateScale = true;
    isDestroyed = false;
}

Routine CarBase::RespawnCorutine() {
    // The car can be destroyed during a wait, so after one it is reached through this reference
    // and not through `this`.
    Ref<CarBase> self(this);
    if (!isPlayer && botRespawnDelay > 0.f) co_await WaitForSeconds{botRespawnDelay};
    // The car may have gone with its match while waiting, and a paused match holds it back: only a
    // car still down in a match being played comes back.
    for (CarBase* car = self.get(); car && car->isDestroyed; car = self.get()) {
        // Reaching the menu ends the routine without a respawn; a match that is merely not being
        // played makes it wait another frame.
        if (GameLink::Current().IsMenu()) co_return;
        if (GameLink::Current().IsPlaying()) {
            car->Respawn(false);
            break;
        }
        co_await NextFrame{};
    }
    co_await NextFrame{};
}

void CarBase::RemoveAllVelocities() {
    auto still = [](GameObject* g) {
        if (!g) return;
        if (auto* rb = g->GetComponent<Rigidbody>()) {
            rb->SetVelocity(vec3::zero);
            rb->SetAngularVelocity(vec3::zero);
        }
    };
    still(gameObject());
    still(bowler());
    for (auto& o : bowlerObjects)
        still(o.get());
}

// With `immediate` the old objects are gone before the caller builds a new chain; Erase has
// nothing to build and can wait. The lists are emptied as well, so no stale references stay
// behind.
void CarBase::DropChainObjects(bool immediate) {
    auto drop = [immediate](std::vector<Ref<GameObject>>& objects) {
        for (auto& o : objects)
            if (GameObject* g = o.get()) immediate ? DestroyImmediate(g) : Destroy(g);
        objects.clear();
    };
    drop(bowlerObjects);
    if (ChainBuilder* c = chain.get()) drop(c->chainObjects);
}

void CarBase::Erase() {
    // Marks the car as down so a later Destruct does nothing: leaving this way gives no effect and
    // no respawn.
    isDestroyed = true;
    DropChainObjects(false);
    Destroy(gameObject());
}

void CarBase::OnCollisionEnter(const Collision& collision) {
    if (collision.collider) ContactWith(collision.collider->gameObject(), false);
}

void CarBase::OnTriggerEnter(Collider* other) {
    if (other) ContactWith(other->gameObject(), true);
}

void CarBase::ContactWith(GameObject* other, bool isTrigger) {
    if (!other || other == gameObject()) return;
    IDestructible* destructible = nullptr;
    // Components already marked for destruction are passed over, so a thing on its way out cannot
    // be broken again.
    for (const auto& c : other->components())
        if (auto* d = dynamic_cast<IDestructible*>(c.get()); d && !c->destroyRequested()) {
            destructible = d;
            break;
        }
    if (destructible) {
        // Body contact does not break another car; between cars that goes through Bowler::Hit.
        if (GameLink::IsCar(other)) {
            if (isTrigger)
                if (std::optional<float> stunt = GameLink::Current().StuntTime(other)) jumpTime = *stunt;
            return;
        }
        // Read before breaking: a broken prop no longer answers. Only the touch that breaks the
        // package or the prop rewards, so a second contact in the same step gives nothing.
        const bool drop = GameLink::Current().IsDrop(other);
        const std::optional<float> chance = GameLink::Current().PropCoinChance(other);
        if (!destructible->Destruct(false)) return;
        if (drop) ApplyRandomPowerup();
        if (isPlayer && chance && Random::value() > *chance) {
            GameLink::Current().AddCoins(GameLink::Current().PropKillGold());
            CombatFeedback::SpawnCoinEffect(GameLink::Current().PropKillGold(), transform()->position());
        }
    }
    // Reached by unbreakable objects and by those just broken. Only a trigger starts a stunt, and
    // jumpTime then lets the car drive off the ground and holds back levelling in FixedUpdate.
    if (isTrigger)
        if (std::optional<float> stunt = GameLink::Current().StuntTime(other)) jumpTime = *stunt;
}

}  // namespace td
