/*
 * Flies a shot forward, ends it by distance or touch, and makes new ones for a car that holds a
 * machine gun. Install puts ShootingStep into CarBase's hook, which the car's Update calls. The
 * shot made there gets its owner, and on touch the owner's ball applies Bowler::Hit, so bullets
 * have no hit rule of their own.
 */
#include "vehicles/bullet.h"

#include "platform/physics.h"
#include "vehicles/bowler.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/powerup.h"

namespace td {

void Bullet::Install() {
    CarBase::shootingStep = &Bullet::ShootingStep;
}

void Bullet::Awake() {
    // Squared once so Update needs no root: 6 becomes 36, and a shot 5 by 4 units away (41) is
    // over it.
    maxDistance *= maxDistance;
    // A shot fired during the frame's update runs its first update before its start: measure the range
    // from where it was made.
    initPos = transform()->position();
}

void Bullet::Start() {
    initPos = transform()->position();
}

void Bullet::Update() {
    Transform* t = transform();
    t->SetPosition(t->position() + t->forward() * speed * Time::deltaTime());
    const Vector3 p = t->position();
    const float dx = p.x - initPos.x, dz = p.z - initPos.z;
    if (dx * dx + dz * dz > maxDistance) Destruct(false);
}

bool Bullet::Destruct(bool) {
    if (gone_) return false;
    gone_ = true;
    Destroy(gameObject());
    return true;
}

void Bullet::OnTriggerEnter(Collider* other) {
    if (gone_ || !other) return;
    CarBase* ownerCar = owner.get();
    // The owner's ball lends its hit rule; once the owner (or its ball) is gone the bullet hits nothing
    // and credits no one.
    if (ownerCar)
        if (GameObject* ball = ownerCar->bowler())
            if (Bowler* b = ball->GetComponent<Bowler>()) b->Hit(other, true);
    CarBase* touched = other->gameObject()->GetComponentInParent<CarBase>();
    // The null test matters once the owner is gone: for scenery both pointers are then null, and
    // comparing alone would let the shot pass through.
    if (destroyedOnTrigger && (touched == nullptr || touched != ownerCar)) Destruct(false);
}

void Bullet::ShootingStep(CarBase& car) {
    if (!car.Shooting() && !car.forceShoot) return;
    car.lastDelta += Time::deltaTime();
    if (!(car.lastDelta > car.deltaShooting)) return;
    const ActivePowerup* gun = nullptr;
    for (const ActivePowerup& a : car.powerups)
        if (a.Powerup() == PowerupType::MACHINEGUN) {
            gun = &a;
            break;
        }
    if (!gun || gun->basePowerup.additionalTemplate.empty()) return;
    Transform* t = car.transform();
    const Vector3 at = t->position() + t->up() * car.shootingY + t->forward() * car.shootingOffset;
    GameObject* shot = Templates::Instantiate(gun->basePowerup.additionalTemplate, at, t->rotation(), nullptr,
                                              car.gameObject()->scene());
    if (!shot) return;
    if (!gun->basePowerup.isBasic) {
        const Vector3 side =
            AngleAxis(car.leftRocket ? 90.f : -90.f, vec3::up) * shot->transform()->forward();
        shot->transform()->SetPosition(shot->transform()->position() + side * t->localScale().x / 10.f);
        car.leftRocket = !car.leftRocket;
    }
    if (Bullet* b = shot->GetComponent<Bullet>()) b->owner = &car;
    CombatFeedback::PlaySfx("shotEffect", car.gameObject());
    // Back to zero, not down by the interval, so the excess is dropped: with deltaShooting 0.2 and
    // frames of 0.06 a shot comes on the fourth frame. A failed spawn returns earlier and keeps
    // the timer, so the next frame tries again.
    car.lastDelta = 0.f;
}

}  // namespace td
