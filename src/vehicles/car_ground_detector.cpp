/*
 * Keeps a list of the ground-layer objects now inside the trigger and, once a frame, sets the
 * car's isOnGround from whether that list is empty.
 */
#include "vehicles/car_ground_detector.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "vehicles/car_base.h"

namespace td {

void CarGroundDetector::OnTriggerEnter(Collider* other) {
    GameObject* g = other ? other->gameObject() : nullptr;
    if (!g || g->layer != kGroundLayer) return;
    // An object is listed once, however many enter events it causes.
    for (const auto& r : colliding)
        if (r.get() == g) return;
    colliding.emplace_back(g);
}

void CarGroundDetector::OnTriggerExit(Collider* other) {
    GameObject* g = other ? other->gameObject() : nullptr;
    if (!g || g->layer != kGroundLayer) return;
    std::erase_if(colliding, [g](const Ref<GameObject>& r) { return r.get() == g; });
}

void CarGroundDetector::Update() {
    // An object destroyed inside the volume may send no exit event; its emptied reference would
    // otherwise keep the car grounded.
    std::erase_if(colliding, [](const Ref<GameObject>& r) { return !r; });
    if (CarBase* p = parent.get()) p->isOnGround = !colliding.empty();
    if (Input::GetKeyDown(KeyCode::Space))
        for (const auto& r : colliding)
            Log::Debug(r->name);
}

}  // namespace td
