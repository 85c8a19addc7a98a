/*
 * Sizes the kill zone's wall from the match clock and draws the guide line for a player's car
 * outside it. The wall's x scale is where the current diameter is kept: Resize writes it every
 * frame and CurrentRadius reads half of it back. Arena sizes come in through the hook set in
 * Awake, so the zone must be awake before an arena starts.
 */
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
    // A zone that is not the registered instance leaves the hook alone, so the live zone keeps
    // receiving arena sizes.
    if (Instance == this) LoadedMapObject::applyZoneSizes = nullptr;
}

float KillZone::CurrentRadius() const {
    return transform()->localScale().x * 0.5f;
}

float KillZone::DiameterFor(float fractionLeft) const {
    const float f = std::max(0.f, fractionLeft);
    // With sizes 17 and 3 and half the time left this is 8.5 + 1.5 = 10; at zero or below it is
    // endSize.
    return startSize * f + endSize * (1.f - f);
}

void KillZone::Resize() {
    GameManager* gm = GameManager::Instance;
    float diameter = startSize;
    // The gameTime test keeps the division below from dividing by zero.
    if (gm && gm->state != GameState::Menu && gm->gameTime > 0.f)
        diameter = DiameterFor(gm->timeLeft / gm->gameTime);
    transform()->SetLocalScale(Vector3(diameter, wallScaleY, diameter));
}

void KillZone::Update() {
    Resize();
}

void ZoneDirector::Start() {
    line = gameObject()->GetComponent<LineRenderer>();
    ShowLine(false);
}

void ZoneDirector::ShowLine(bool show) {
    visible = show;
    LineRenderer* l = line.get();
    if (!l) return;
    if (!show) {
        l->positions.clear();  // a line without points is not drawn
        return;
    }
    l->useWorldSpace = false;
    // The renderer works in local space here, so the world points are converted first.
    l->positions = {transform()->InverseTransformPoint(pointA), transform()->InverseTransformPoint(pointB)};
    if (l->material) l->material->mainTextureOffset = Vector2(offset, 0.f);
}

void ZoneDirector::Update() {
    GameManager* gm = GameManager::Instance;
    KillZone* zone = KillZone::Instance;
    CarBase* car = gm ? gm->playerCar.get() : nullptr;
    if (!car || !zone || (gm->state != GameState::Playing && gm->state != GameState::Idle)) {
        ShowLine(false);
        return;
    }
    const Vector3 p = car->transform()->position();
    const float radius = zone->CurrentRadius();
    LoadedMapObject* arena = MapsManager::Instance ? MapsManager::Instance->loadedMap.get() : nullptr;
    const float ground = (arena ? arena->groundHeight : 0.f) + 0.001f;
    pointA = Vector3(p.x, ground, p.z);
    // Scales the car's direction from the origin to the radius: a car at x 30, z 40 with radius 10
    // gives x 6, z 8.
    const Vector3 dir = Normalized(Vector3(p.x, 0.f, p.z)) * radius;
    pointB = Vector3(dir.x, ground, dir.z);
    offset -= offsetSpeed * Time::deltaTime();
    // Compares squared lengths, which needs no square root.
    ShowLine(p.x * p.x + p.z * p.z > radius * radius);
}

void ZoneDirector::OnDestroy() {
    if (LineRenderer* l = line.get(); l && l->material) l->material->mainTextureOffset = Vector2(0.f);
}

}  // namespace td
