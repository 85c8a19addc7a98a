/*
 * Moves a content rectangle behind a view in answer to drags, the wheel, paging and leftover
 * speed. These go through MoveContent, which applies a pixel delta, pulls the content back with
 * ClampShift and reports a change. OnDrag gathers the velocity that LateUpdate spends after
 * release. Bounds are compared in screen pixels, and Shift converts the result to the content's
 * own units.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace td {

RectTransform* ScrollView::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

// Returns the pixel move that brings the content back in bounds, or zero. Content smaller than the
// view is held at its left and top. For a view spanning 0..100 in y and content spanning -150..50,
// the top is 50 short, so the shift is +50.
Vector2 ScrollView::ClampShift() const {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return Vector2(0.f);
    UIRect vr = v->ScreenRect(), cr = c->ScreenRect();
    Vector2 shift(0.f);
    if (horizontal) {
        if (cr.width() <= vr.width() || cr.min.x > vr.min.x)
            shift.x = vr.min.x - cr.min.x;
        else if (cr.max.x < vr.max.x)
            shift.x = vr.max.x - cr.max.x;
    }
    if (vertical) {
        if (cr.height() <= vr.height() || cr.max.y < vr.max.y)
            shift.y = vr.max.y - cr.max.y;
        else if (cr.min.y > vr.min.y)
            shift.y = vr.min.y - cr.min.y;
    }
    return shift;
}

namespace {
// Moves a rectangle by a screen-pixel delta through its parent's scale.
void Shift(RectTransform& rt, Vector2 pixels) {
    // anchoredPosition is in the parent's units: 30 pixels at scale 1.5 add 20. An axis with zero
    // scale is left alone to avoid the division.
    Vector2 scale = rt.parentRect() ? rt.parentRect()->WorldScale() : Vector2(1.f);
    if (scale.x != 0.f) rt.anchoredPosition.x += pixels.x / scale.x;
    if (scale.y != 0.f) rt.anchoredPosition.y += pixels.y / scale.y;
}
}  // namespace

void ScrollView::MoveContent(Vector2 pixelDelta) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) pixelDelta.x = 0.f;
    if (!vertical) pixelDelta.y = 0.f;
    Vector2 before = c->anchoredPosition;
    Shift(*c, pixelDelta);
    Shift(*c, ClampShift());
    // Compared after clamping, so pushing against an end raises no event.
    if (c->anchoredPosition != before) onValueChanged.Invoke(normalizedPosition());
}

void ScrollView::ScrollIntoView(const UIRect& r) {
    RectTransform* v = view();
    if (!v) return;
    const UIRect box = v->ScreenRect();
    // Content moves up (positive) to bring up what lies below the view, down for what lies above.
    const auto along = [](float lo, float hi, float boxLo, float boxHi) {
        // An item larger than the box is aligned by its high edge. For a box of 0..100, an item at
        // 120..140 gives -40 and one at -30..-10 gives +30.
        if (hi - lo >= boxHi - boxLo || hi > boxHi) return boxHi - hi;
        if (lo < boxLo) return boxLo - lo;
        return 0.f;
    };
    velocity = Vector2(0.f);
    MoveContent(
        {along(r.min.x, r.max.x, box.min.x, box.max.x), along(r.min.y, r.max.y, box.min.y, box.max.y)});
}

// Returns false when the content could not move, for example when it is already at that end.
bool ScrollView::Page(Vector2 direction) {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return false;
    const Vector2 before = c->anchoredPosition;
    // Most of a view, so the last line of one page is the first of the next.
    const Vector2 page = v->ScreenRect().size() * 0.8f;
    velocity = Vector2(0.f);
    MoveContent({-direction.x * page.x, -direction.y * page.y});
    return c->anchoredPosition != before;
}

// The search starts at the parent, so a scroll view does not hold itself. An object inside a view
// but outside its content is not held by it, and the search goes on outward.
ScrollView* ScrollView::Holding(const GameObject* object) {
    for (const Transform* t = object ? object->transform()->parent() : nullptr; t; t = t->parent())
        if (auto* view = t->gameObject()->GetComponent<ScrollView>())
            if (const RectTransform* c = view->content.get();
                c && object->transform()->IsChildOf(c->transform()))
                return view;
    return nullptr;
}

float ScrollView::AxisPosition(int axis) const {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return 0.f;
    const UIRect vr = v->ScreenRect(), cr = c->ScreenRect();
    const float room = cr.size()[axis] - vr.size()[axis];
    // With no room to scroll the answer is just 0 or 1. Otherwise 0 is the low end (left or
    // bottom): content 300 long starting 50 before a view of 100 gives 50 / 200 = 0.25.
    if (room <= 0.f) return vr.min[axis] > cr.min[axis] ? 1.f : 0.f;
    return (vr.min[axis] - cr.min[axis]) / room;
}

// The inverse of AxisPosition. It goes straight to Shift, so onValueChanged is not raised.
void ScrollView::SetAxisPosition(int axis, float value) {
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c) return;
    const UIRect vr = v->ScreenRect(), cr = c->ScreenRect();
    const float room = cr.size()[axis] - vr.size()[axis];
    if (room <= 0.f) return;
    Vector2 shift{0.f};
    shift[axis] = vr.min[axis] - std::clamp(value, 0.f, 1.f) * room - cr.min[axis];
    Shift(*c, shift);
}

void ScrollView::OnBeginDrag(const PointerEventData& e) {
    dragging_ = true;
    velocity = Vector2(0.f);
    lastDragPosition_ = e.position;
    onBeginDrag.Invoke();
}

void ScrollView::OnDrag(const PointerEventData& e) {
    Vector2 delta = e.position - lastDragPosition_;
    lastDragPosition_ = e.position;
    MoveContent(delta);
    float dt = Time::unscaledDeltaTime();
    // Blends half of the old speed with half of the new, so one uneven frame does not decide the
    // throw: from 0, two frames at 1000 give 500, then 750.
    if (dt > 0.f) velocity = glm::mix(velocity, delta / dt, 0.5f);
}

void ScrollView::OnEndDrag(const PointerEventData&) {
    dragging_ = false;
}

void ScrollView::OnScroll(const PointerEventData& e) {
    Vector2 wheel = e.scrollDelta;
    // A view that scrolls sideways alone also answers to an ordinary vertical wheel.
    if (!vertical && horizontal && wheel.x == 0.f) wheel = {wheel.y, 0.f};
    Canvas* canvas = GetComponent<RectTransform>() ? GetComponent<RectTransform>()->canvas() : nullptr;
    float pixels = scrollSensitivity * (canvas ? canvas->scaleFactor() : 1.f);
    // The wheel turned up shows what is above: the content moves down.
    MoveContent({-wheel.x * pixels, -wheel.y * pixels});
    velocity = Vector2(0.f);
}

void ScrollView::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    if (!dragging_ && inertia && glm::length(velocity) > 1.f && dt > 0.f) {
        Vector2 before = c->anchoredPosition;
        MoveContent(velocity * dt);
        // The rate applies per second, so slowing does not depend on frame rate: 0.1 leaves a
        // tenth of the speed after one second.
        velocity *= std::pow(decelerationRate, dt);
        // No movement means an end was reached, so the remaining speed is dropped.
        if (c->anchoredPosition == before) velocity = Vector2(0.f);
    } else if (!dragging_) {
        velocity = Vector2(0.f);
    }
    // Runs even during a drag, because the content or the view may have changed size; it raises no
    // event.
    Shift(*c, ClampShift());
}

}  // namespace td
