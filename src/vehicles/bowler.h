#pragma once
// The ball and everything that lends or limits its work: Bowler (the hit rule), BowlerExtension (the
// chainsaw borrows the rule), AngleLimiter (pitch limits in flight), Pusher (a force field), and the
// ChainBuilder that makes the chain.
#include <chrono>
#include <map>

#include "platform/engine.h"
#include "vehicles/angle_limiter.h"
#include "vehicles/bowler_extension.h"
#include "vehicles/chain_builder.h"
#include "vehicles/pusher.h"

namespace td {

class CarBase;
class Collider;

class Bowler : public Component {
  public:
    using Clock = std::chrono::steady_clock;

    Ref<CarBase> owner;
    Collider* thisCollider = nullptr;
    // When this ball last hit each car, in game time (seconds).
    std::map<const CarBase*, double> collisionsDict;

    bool isPlayer() const;
    void OnPlayerKill() {}

    // The hit rule: runs when a collider enters the ball's volume (or a BowlerExtension forwards one).
    // byBullet: the hit came from one of the owner's machine-gun bullets.
    void Hit(Collider* other, bool byBullet = false);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace td
