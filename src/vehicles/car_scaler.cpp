/*
 * Derives target scales from the car's growth and applies them once they differ enough from the
 * last applied ones. Car and ball keep their size until the ball exists, while the front powerup's
 * effect is matched to this object's scale before that check.
 */
#include "vehicles/car_scaler.h"

#include "platform/physics.h"
#include "vehicles/car_base.h"
#include "vehicles/game_link.h"

namespace td {

void CarScaler::Awake() {
    if (!car) car = gameObject()->GetComponent<CarBase>();
}

float CarScaler::kills() const {
    if (GameLink::Current().IsMenu()) return 0.f;
    MatchPlayer* record = GameLink::Current().PlayerForCar(car.get());
    return record ? static_cast<float>(record->phantomKills) : 0.f;
}

void CarScaler::Update() {
    CarBase* c = car.get();
    const float cs = Clamp(carScale(), baseCarScale, maxCarScale);
    const float bs = Clamp(ballScale(), baseBallScale, maxBallScale);
    if (c && !c->powerups.empty())
        if (GameObject* effect = c->powerups.front().spawnedEffect.get()) {
            const float s = transform()->localScale().x;
            effect->transform()->SetLocalScale(Vector3(s));
        }
    GameObject* ball = c ? c->bowler() : nullptr;
    if (!c || !ball) return;
    // The comparison is with the last applied scale, so small changes add up until they pass 0.01.
    if (std::fabs(cs - lastCarScale) > 0.01f || forceUpdateScale) {
        lastCarScale = cs;
        c->transform()->SetLocalScale(Vector3(cs));
    }
    if (std::fabs(bs - lastBowlerScale) > 0.01f || forceUpdateScale) {
        lastBowlerScale = bs;
        ball->transform()->SetLocalScale(Vector3(bs));
        if (auto* hinge = ball->GetComponent<HingeJoint>()) hinge->SetConnectedAnchor(ballConnectedAnchor);
        // Cleared only here, after both branches have seen it; the flag itself makes this branch
        // run.
        forceUpdateScale = false;
    }
}

}  // namespace td
