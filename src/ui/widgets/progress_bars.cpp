/*
 * Maps a value onto a ring's fill and dot angle, or onto a bar's horizontal offset, once per
 * frame.
 */
#include "ui/widgets/progress_bars.h"

#include <algorithm>

namespace td {

void CircularProgressBar::Update() {
    float v = std::min(1.f, value);
    if (Image* fill = fillImage.get()) fill->fillAmount = v;
    if (GameObject* dot = targetDot.get()) dot->transform()->SetLocalEulerAngles({0.f, 0.f, -360.f * v});
}

void LinearProgressBar::Update() {
    RectTransform* fg = progressFg.get();
    if (!fg) return;
    float w = fg->rect().width();
    // A width of 200 at 0.25 gives x = -150, leaving a quarter in place.
    fg->anchoredPosition.x = w * std::clamp(value, 0.f, 1.f) - w;
}

}  // namespace td
