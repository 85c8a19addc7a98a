/*
 * Restarts at initPos on each enable, then moves each axis toward targetPos in unscaled time, so
 * it also runs while game time is stopped.
 */
#include "ui/widgets/ui_moving_object.h"

#include <algorithm>

namespace td {

void UiMovingObject::Awake() {
    if (!rt) rt = GetComponent<RectTransform>();
}

void UiMovingObject::OnEnable() {
    if (RectTransform* r = rt.get()) r->anchoredPosition = initPos;
}

void UiMovingObject::Update() {
    RectTransform* r = rt.get();
    if (!r) return;
    float dt = Time::unscaledDeltaTime();
    Vector2& p = r->anchoredPosition;
    // min stops at the target instead of overshooting.
    if (p.x < targetPos.x) p.x = std::min(targetPos.x, p.x + speed.x * dt);
    if (p.y < targetPos.y) p.y = std::min(targetPos.y, p.y + speed.y * dt);
}

}  // namespace td
