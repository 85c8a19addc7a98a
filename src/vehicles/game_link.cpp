/*
 * Supplies the current match link and the defaults used when none is bound. Current falls back to
 * a plain GameLink, so callers can use the result without a null check.
 */
#include "vehicles/game_link.h"

#include "vehicles/car_base.h"
#include "vehicles/car_controller.h"
#include "vehicles/follow_camera.h"

namespace td {

namespace {
GameLink noMatch;
GameLink* bound = nullptr;
}  // namespace

GameLink& GameLink::Current() {
    return bound ? *bound : noMatch;
}

void GameLink::Bind(GameLink* link) {
    bound = link;
}

void GameLink::Unbind(GameLink* link) {
    // A link torn down late must not remove a newer one that has already been bound.
    if (bound == link) bound = nullptr;
}

MatchPlayer* GameLink::PlayerForCar(const CarBase* car) const {
    // Without this, a null car would match the first record whose own car reference is empty.
    if (!car) return nullptr;
    if (const auto* players = Players())
        for (const auto& p : *players)
            if (p->car.get() == car) return p.get();
    return nullptr;
}

const std::vector<ShopCarModel>& GameLink::Cars() const {
    // Static, because the returned reference must outlive the call.
    static const std::vector<ShopCarModel> none;
    return none;
}

const std::vector<ShopBowlerModel>& GameLink::Bowlers() const {
    static const std::vector<ShopBowlerModel> none;
    return none;
}

const std::vector<ShopFlagModel>& GameLink::Flags() const {
    static const std::vector<ShopFlagModel> none;
    return none;
}

const Powerup* GameLink::GetPowerup(PowerupType type) const {
    for (const Powerup* p : BasicPowerups())
        if (p->powerup == type) return p;
    return nullptr;
}

void GameLink::FollowCar(CarBase* car) {
    // A null car clears the target, and CamFollow then centres on the origin.
    if (CamFollow* c = CamFollow::Instance) c->target = car ? car->gameObject() : nullptr;
}

CarController* GameLink::PlayerController() {
    Scene* scene = Scene::Active();
    return scene ? scene->FindObjectOfType<CarController>() : nullptr;
}

bool GameLink::IsCar(GameObject* o) {
    return o && o->GetComponent<CarBase>();
}

}  // namespace td
