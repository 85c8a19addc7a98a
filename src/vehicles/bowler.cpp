/*
 * Decides what happens when a ball, or something acting for it, touches another object. Contacts
 * from the ball, a BowlerExtension or a bullet end in Bowler::Hit, which acts only during play and
 * tries prop, car and drop in that order, stopping at the first match. A car hit first moves
 * phantom kills and chain links from victim to attacker, and only then asks the victim to break.
 * The pitch limiter and the force field work apart from this, once per physics step.
 */
#include "vehicles/bowler.h"

#include "foundation/data.h"
#include "platform/physics.h"
#include "vehicles/car_base.h"
#include "vehicles/combat_feedback.h"
#include "vehicles/game_link.h"

namespace td {

namespace {
const Color kWhite{1.f, 1.f, 1.f, 1.f};
const Color kYellow{1.f, 0.92f, 0.016f, 1.f};
const Color kMagenta{1.f, 0.f, 1.f, 1.f};

// What the player's kill count calls out: the second to the fifth kill, then every later one.
struct KillCall {
    const char* text;
    Color color;
};
const KillCall kKillCalls[] = {{"DOUBLE KILL!", kWhite},
                               {"TRIPLE KILL!", kWhite},
                               {"QUADRA KILL!!!", kWhite},
                               {"PENTA KILL!!!", kYellow},
                               {"LEGENDARY!!!", kMagenta}};

void TrackBall(Collider* collider, bool inPlay) {
    if (CarArena* arena = CarArena::Placed()) arena->TrackBall(collider, inPlay);
}
}  // namespace

bool Bowler::isPlayer() const {
    return owner && owner->isPlayer;
}

void Bowler::Start() {
    if (!thisCollider) thisCollider = gameObject()->GetComponentInChildren<Collider>(true);
    // OnEnable may already have run while thisCollider was still null, so the ball is reported
    // again once the collider is known.
    TrackBall(thisCollider, true);
}

void Bowler::OnEnable() {
    TrackBall(thisCollider, true);
}

void Bowler::OnDisable() {
    TrackBall(thisCollider, false);
}

void Bowler::OnTriggerEnter(Collider* other) {
    Hit(other);
}

void Bowler::OnCollisionEnter(const Collision&) {}

void Bowler::Hit(Collider* other, bool byBullet) {
    GameObject* target = other ? other->gameObject() : nullptr;
    IDestructible* destructible = FindDestructible(target);
    if (!destructible || !GameLink::Current().IsPlaying()) return;
    const Vector3 here = transform()->position();

    if (std::optional<float> coinChance = GameLink::Current().PropCoinChance(target)) {
        destructible->Destruct(false);
        if (isPlayer()) {
            // What the hit earns is saved in one write, at the end of this hit.
            Data::Transaction batch(false);
            GameLink::Current().AddXp(GameLink::Current().PropRewardXp(target));
            // The draw has to exceed the prop's number, so a larger number pays coins less often.
            if (Random::value() > *coinChance) {
                GameLink::Current().AddCoins(GameLink::Current().PropKillGold());
                CombatFeedback::SpawnCoinEffect(GameLink::Current().PropKillGold(), here);
            }
        }
        return;
    }

    CarBase* ownerCar = owner.get();
    if (auto* victimCar = target->GetComponent<CarBase>()) {
        if (victimCar == ownerCar) return;
        MatchPlayer* attacker = GameLink::Current().PlayerForCar(ownerCar);
        if (!attacker) {
            Log::Error("Samochód nie istnieje w meczu... coś się odjaniepawliło");
            return;
        }
        // Each victim has its own cooldown, given in milliseconds while the clock runs in seconds:
        // with a delay of 500, a hit at 10.0 blocks further ones until 10.5.
        const double now = Time::timeAsDouble();
        if (auto it = collisionsDict.find(victimCar);
            it != collisionsDict.end() && it->second + GameLink::Current().DamageDelayTime() / 1000.0 > now)
            return;
        CombatFeedback::SpawnEffect("carDamaged", here);
        CombatFeedback::PlaySfx("carDamaged", gameObject());
        if (isPlayer()) CombatFeedback::VibrateHeavy();
        // The cooldown starts here, before shield and phantom kills are looked at, so a hit that
        // the victim survives also uses it.
        collisionsDict[victimCar] = now;
        MatchPlayer* victim = GameLink::Current().PlayerForCar(victimCar);
        if (!victim) {
            Log::Warning("Samochód nie istnieje w meczu ale ten uderzony...");
            return;
        }
        if (!victimCar->ShieldActive()) {
            // The smaller count moves, but at least 1. Attacker 5 and victim 3 become 8 and 0, and
            // the victim can break; attacker 3 and victim 5 become 6 and 2, and the 2 left save it
            // in Destruct.
            const int t = std::max(1, std::min(victim->phantomKills, attacker->phantomKills));
            attacker->phantomKills += t;
            victim->phantomKills -= t;
            const int links = GameLink::Current().ChainModVal();
            if (ownerCar)
                if (auto* c = ownerCar->gameObject()->GetComponentInChildren<ChainBuilder>(true))
                    c->InsertChain(links);
            if (auto* c = victimCar->gameObject()->GetComponentInChildren<ChainBuilder>(true))
                c->CutChain(links);
        }
        // The attacker's name is in place while Destruct runs; if the car survives, the earlier
        // name comes back.
        const std::string before = victimCar->destroyedBy;
        victimCar->destroyedBy = byBullet ? attacker->name + "'s machine gun" : attacker->name;
        if (!victimCar->Destruct(false)) {
            victimCar->destroyedBy = before;
            return;
        }
        attacker->kills += 1;
        CombatFeedback::PlayCarDestroyed(gameObject());
        if (!isPlayer()) return;
        Data::Transaction batch(false);  // the kill and its coins are saved together, in one write
        GameLink::Current().AddGlobalKill();
        if (const int k = attacker->kills; k != 1) {
            // Kill 2 reads entry 0 and kill 5 entry 3; from 6 on it stays at entry 4.
            const KillCall& call = kKillCalls[k >= 2 && k <= 5 ? k - 2 : 4];
            CombatFeedback::NextText(call.text, call.color);
        }
        GameLink::Current().AddCoins(GameLink::Current().PlayerKillGold());
        CombatFeedback::SpawnCoinEffect(GameLink::Current().PlayerKillGold(), here);
        return;
    }

    if (GameLink::Current().IsDrop(target)) {
        destructible->Destruct(false);
        if (ownerCar) ownerCar->ApplyRandomPowerup();
    }
}

void BowlerExtension::OnTriggerEnter(Collider* other) {
    if (Bowler* b = bowler.get()) b->Hit(other);
}

// Pitch is read as 0 to 360, so the two tilts lie on either side of 180 and each has its own
// bound. With limit 45, speed 90 and step 0.02, 60 goes to 58.2 and 300 to 301.8; max and min stop
// at 45 and 315 instead of stepping past.
Vector3 AngleLimiter::Limit(const Vector3& e, bool onGround, float limit, float speed, float step) {
    float x = e.x;
    if (onGround) return Vector3(x, e.y, 0.f);
    if (x <= 180.f) {
        if (x > limit) x = std::max(x - speed * step, limit);
    } else if (x < 360.f - limit) {
        x = std::min(x + speed * step, 360.f - limit);
    }
    return Vector3(x, e.y, 0.f);
}

void AngleLimiter::FixedUpdate() {
    CarBase* car = limitedObject.get();
    if (!car) return;
    Transform* t = car->transform();
    _currentAngle = t->localEulerAngles();
    const Vector3 limited =
        Limit(_currentAngle, car->isOnGround, limitX, rotationFixSpeed, Time::fixedDeltaTime());
    if (limited != _currentAngle) t->SetLocalEulerAngles(limited);
}

void Pusher::OnTriggerEnter(Collider* other) {
    if (other) staying_.emplace_back(other);
}

void Pusher::OnTriggerExit(Collider* other) {
    std::erase_if(staying_, [other](const Ref<Collider>& c) { return !c || c.get() == other; });
}

void Pusher::FixedUpdate() {
    // Colliders destroyed while inside must go before the loop below dereferences them.
    std::erase_if(staying_, [](const Ref<Collider>& c) { return !c; });
    const Vector3 f = transform()->rotation() * force;
    for (const Ref<Collider>& c : staying_)
        if (Rigidbody* rb = c->attachedRigidbody()) rb->AddForce(f);
}

}  // namespace td
