/*
 * Scales an object along a cosine wave and can shift it by a matching offset. Each Update removes
 * the offset for the old time, advances the time and adds the new one, so position changes made
 * elsewhere are kept.
 */
#include "ui/widgets/ui_pulse.h"

#include <cmath>

namespace td {

void UIPulse::Awake() {
    currScale = transform()->localScale().x;
    // Decided once here: if both offsets are zero now, values set later stay unused.
    useOffset = offsetWhenMin != Vector3(0.f) || offsetWhenMax != Vector3(0.f);
}

float UIPulse::Phase() const {
    float phi = period > 0.f ? 6.2831853f * time / period : 0.f;
    // The second form runs from 0 through 1 at half the period and back to 0; the first runs from
    // 0.5 to -0.5 and back.
    return defaultMin ? 0.5f * std::cos(phi) : (1.f - std::cos(phi)) * 0.5f;
}

Vector3 UIPulse::OffsetAt() const {
    float a = Phase();
    if (defaultMin) return offsetWhenMax + a * (offsetWhenMax - offsetWhenMin);
    return offsetWhenMin + a * (offsetWhenMax - offsetWhenMin);
}

void UIPulse::Update() {
    if (useOffset) transform()->SetLocalPosition(transform()->localPosition() - OffsetAt());
    if (shallPulse) inPulse = true;
    if (inPulse) {
        // UI widgets run on real frame time so they keep moving while the game clock stands still.
        float dt = Time::unscaledDeltaTime();
        if (toNext >= 0.f) {
            toNext -= dt;
        } else {
            time += dt;
            if (time > period) {
                time = 0.f;
                toNext = interval;
                // With shallPulse off, setting inPulse gives a single pulse.
                if (!shallPulse) inPulse = false;
            }
        }
        currScale = minScale + Phase() * (maxScale - minScale);
    }
    transform()->SetLocalScale(Vector3(currScale));
    if (useOffset) transform()->SetLocalPosition(transform()->localPosition() + OffsetAt());
}

}  // namespace td
