#include "match/kill_zone.h"

#include <algorithm>

#include "match/game_manager.h"
#include "match/loaded_map_object.h"
#include "match/maps_manager.h"
#include "vehicles/car_base.h"

namespace td {

void KillZone::Awake() {
    RegisterInstance();
    // The arena hands its zone sizes over when it is placed.
    LoadedMapObject::applyZoneSizes = [](float start, float end) {
        if (KillZone* zone = KillZone::Instance) {
            zone->startSize = start;
            zone->endSize = end;
        }
    };
    Resize();
}

void KillZone::OnDestroy() {
    if (Instance == this) LoadedMapObject::applyZoneSizes = nullptr;
}

float KillZone::CurrentRadius() const {
    return transform()->localScale().x * 0.5f;
}

float KillZone::DiameterFor(float fractionLeft) const {
    const float f = std::max(0.f, fractionLeft);
    return startSize * f + endSize * (1.f - f);
}

void KillZone::Resize() {
    GameManager* gm = GameManager::Instance;
    float diameter = startSize;
    if (gm && gm->state != GameState::Menu && gm->gameTime > 0.f)
        diameter = DiameterFor(gm->timeLeft / gm->gameTime);
    transform()->SetLocalScale(Vector3(diameter, 7.f, diameter));
}

void KillZone::Update() {
    Resize();
}

void ZoneDirector::Update() {
    GameManager* gm = GameManager::Instance;
    KillZone* zone = KillZone::Instance;
    CarBase* car = gm ? gm->playerCar.get() : nullptr;
    if (!car || !zone || (gm->state != GameState::Playing && gm->state != GameState::Idle)) {
        visible = false;
        return;
    }
    const Vector3 p = car->transform()->position();
    const float radius = zone->CurrentRadius();
    visible = p.x * p.x + p.z * p.z > radius * radius;
    LoadedMapObject* arena = MapsManager::Instance ? MapsManager::Instance->loadedMap.get() : nullptr;
    const float ground = (arena ? arena->groundHeight : 0.f) + 0.001f;
    pointA = Vector3(p.x, ground, p.z);
    const Vector3 dir = Normalized(Vector3(p.x, 0.f, p.z)) * radius;
    pointB = Vector3(dir.x, ground, dir.z);
    offset -= offsetSpeed * Time::deltaTime();
}

}  // namespace td
