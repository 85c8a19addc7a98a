/*
 * Shifts elements for a notch, picks a fitter's aspect ratio by screen shape, and grows objects
 * after they are enabled. The notch distance comes from a source function that other code
 * installs.
 */
#include "ui/widgets/screen_adaptation.h"

#include <algorithm>

#include "foundation/e.h"
#include "foundation/utils.h"

namespace td {

namespace {
std::function<float()>& Source() {
    static std::function<float()> source;
    return source;
}
}  // namespace

float NotchOffset::Value() {
    return Source() ? Source()() : 0.f;
}
void NotchOffset::SetSource(std::function<float()> source) {
    Source() = std::move(source);
}

void NotchProtector::Update() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    // Reads wasIphone by reference, so the first call undoes the previous frame's lift and the
    // second applies the new one. On a notched phone with a notch value of 30, the first frame
    // nets 40 - 30 = +10 and later ones 0.
    auto lift = [&] { return wasIphone ? NotchOffset::Value() : 40.f; };
    rt->anchoredPosition.y += lift();
    wasIphone = E::IsShitPhoneX();
    rt->anchoredPosition.y -= lift();
}

void IxPhonePositioner::Start() {
    if (auto* rt = GetComponent<RectTransform>(); rt && E::IsShitPhoneX())
        rt->anchoredPosition += iphoneXOffset;
}

float DynamicAspect::AspectFor(float screenAspect) const {
    // For example, 3:4 is 0.75 and takes the tablet value, while 9:16 is 0.5625 and takes the
    // default.
    if (screenAspect > 0.7f) return tabletAspect;
    if (screenAspect < 0.51f) return xAspect;
    return defaultAspect;
}

void DynamicAspect::Update() {
    if (defaultAspect == 0.f) return;
    if (auto* fitter = GetComponent<AspectRatioFitter>())
        fitter->aspectRatio = AspectFor(Utils::AspectRatio());
}

void AutoScaler::OnEnable() {
    currentTime = 0.f;
}

void AutoScaler::Update() {
    currentTime = std::clamp(currentTime + Time::unscaledDeltaTime(), 0.f, std::max(0.f, targetTime));
    // A zero targetTime means full size at once, not a division by zero.
    float f = targetTime > 0.f ? currentTime / targetTime : 1.f;
    transform()->SetLocalScale(Vector3(initScale + f * (targetScale - initScale)));
}

void AutoScaler::OnDisable() {
    // Back to the start size, so the next enable does not begin with a full-size frame.
    transform()->SetLocalScale(Vector3(initScale));
}

}  // namespace td
