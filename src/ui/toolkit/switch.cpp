/*
 * Runs a horizontal scrollbar and an on/off switch built on one. While scrolling is false, Update
 * moves the scrollbar towards the end that matches the switch's value; when a drag ends, EndDrag
 * picks the value from where the handle was left.
 */
#include <algorithm>

#include "platform/ui.h"

namespace td {

void Scrollbar::SetValue(float v) {
    ChangeValue(value, std::clamp(v, 0.f, 1.f), onValueChanged);
}

void Scrollbar::UpdateHandle() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    float s = std::clamp(size, 0.f, 1.f);
    // With size 0.25 and value 0.5 the handle spans 0.375 to 0.625 of the track.
    h->anchorMin = {value * (1.f - s), 0.f};
    h->anchorMax = {value * (1.f - s) + s, 1.f};
    h->sizeDelta = Vector2(0.f);
    h->anchoredPosition = Vector2(0.f);
}

void Scrollbar::OnBeginDrag(const PointerEventData&) {
    if (interactable) onBeginDrag.Invoke();
}

void Scrollbar::OnDrag(const PointerEventData& e) {
    auto* rt = GetComponent<RectTransform>();
    if (!interactable || !rt) return;
    // The handle crosses just the free part: on a 200 pixel track with size 0.25 that is 150, so
    // dragging 30 pixels adds 0.2.
    float travel = rt->ScreenRect().width() * (1.f - std::clamp(size, 0.f, 1.f));
    if (travel > 0.f) SetValue(value + e.delta.x / travel);
    UpdateHandle();
}

void Scrollbar::OnEndDrag(const PointerEventData&) {
    if (interactable) onEndDrag.Invoke();
}

void Switch::Awake() {
    if (!scroll) scroll = GetComponent<Scrollbar>();
    if (!background) background = GetComponent<Image>();
    if (Scrollbar* s = scroll.get()) {
        // The listeners are stored with the scrollbar and may outlast this switch, so they check a
        // Ref before calling.
        Ref<Switch> self(this);
        s->onBeginDrag.AddListener([self] {
            if (self) self->StartDrag();
        });
        s->onEndDrag.AddListener([self] {
            if (self) self->EndDrag();
        });
    }
}

void Switch::EndDrag() {
    scrolling = false;
    if (Scrollbar* s = scroll.get()) SetValue(s->value > 0.5f);
}

void Switch::SetValue(bool newValue) {
    ChangeValue(value, newValue, onValueChanged);
}

void Switch::Update() {
    Scrollbar* s = scroll.get();
    if (!s) return;
    if (!scrolling) {
        // UI widgets move on real frame time, so they stay alive while the game clock stands still.
        float step = animationSpeed * Time::unscaledDeltaTime();
        float target = value ? 1.f : 0.f;
        // Stops at the target instead of overshooting and swinging back.
        float v = s->value < target ? std::min(target, s->value + step) : std::max(target, s->value - step);
        s->SetValue(std::clamp(v, 0.f, 1.f));
        s->UpdateHandle();
    }
    if (Image* bg = background.get(); bg && (on || off)) bg->sprite = s->value > 0.5f ? on : off;
}

}  // namespace td
