/*
 * Works out where UI rectangles land on the window. FrameIn turns anchors, pivot, size and offset
 * into a frame whose origin is the pivot in screen pixels, and Frame folds these frames from the
 * topmost rectangle down. The getters run that chain again on each call, so a changed field shows
 * in the next read, at the cost of a walk up the parents. rect() is in local units, ScreenRect()
 * in pixels.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace td {

UIRect UIRect::Intersect(const UIRect& o) const {
    UIRect r{glm::max(min, o.min), glm::min(max, o.max)};
    // Without overlap max would fall below min; 0..10 against 20..30 becomes 20..20, so sizes are
    // never negative.
    r.max = glm::max(r.max, r.min);
    return r;
}

void RectTransform::SetOffsetMin(Vector2 value) {
    // Moves the lower-left corner and keeps the upper-right one in place. With pivot 0.25 and a
    // shift of 8, the size drops by 8 and the pivot moves by 6.
    Vector2 shift = value - offsetMin();
    sizeDelta -= shift;
    anchoredPosition += shift * (Vector2(1.f) - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 shift = value - offsetMax();
    // The mirror case: with pivot 0.25 and a shift of 8, the size grows by 8 and the pivot moves
    // by 2.
    sizeDelta += shift;
    anchoredPosition += shift * pivot;
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0.f);
    anchorMax = Vector2(1.f);
    sizeDelta = Vector2(0.f);
    anchoredPosition = Vector2(0.f);
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

// The loop does not stop at the first match, so the outermost canvas wins.
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

namespace {
Vector2 Turn(Vector2 v, float degrees) {
    if (degrees == 0.f) return v;
    float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Gives a signed angle, so 350 becomes -10. An unturned object returns exactly 0, which lets Turn
// skip the trigonometry and leave coordinates unrounded.
float LocalTurn(const Transform& t) {
    const Quaternion& q = t.localRotation();
    if (q.x == 0.f && q.y == 0.f && q.z == 0.f) return 0.f;
    float z = t.localEulerAngles().z;
    return z > 180.f ? z - 360.f : z;
}
UIRect ScreenSpace() {
    return {{0.f, 0.f}, {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}};
}
}  // namespace

UIRect RectFrame::Screen() const {
    Vector2 corners[4] = {rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}};
    // Starts inside out so that the first corner sets both bounds. The result is the upright box
    // around the turned rectangle: a square of side 100 turned by 45 degrees gives about 141.
    UIRect out{Vector2(1e30f), Vector2(-1e30f)};
    for (Vector2 c : corners) {
        Vector2 p = origin + Turn(scale * c, degrees);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

RectFrame RectTransform::FrameIn(const RectFrame* parent) const {
    RectFrame f;
    // A canvas under another rectangle does not come this way; it is laid out by its anchors like
    // the rest.
    if (!parent) {
        if (auto* c = GetComponent<Canvas>()) {
            // A root canvas covers the window, scaled.
            f.scale = Vector2(c->scaleFactor());
            f.rect = {{0.f, 0.f}, c->size()};
            return f;
        }
    } else {
        f.origin = parent->origin;
        f.scale = parent->scale;
        f.degrees = parent->degrees;
    }
    UIRect p = parent ? parent->rect : ScreenSpace();
    Vector2 span = p.size() * (anchorMax - anchorMin);
    Vector2 size = span + sizeDelta;
    // Local coordinates are centred on the pivot: a size of 180 with pivot 0.5 spans -90..90.
    Vector2 lo = -pivot * size;
    f.rect = {lo, lo + size};
    Vector2 anchorRef = p.min + p.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    // Uses the parent's scale and angle, so it must come before this object's own are folded in
    // below; those act around the pivot and must not move it.
    f.origin += Turn(f.scale * (anchorRef + anchoredPosition), f.degrees);
    Vector3 ls = transform()->localScale();
    f.scale *= Vector2(ls.x, ls.y);
    f.degrees += LocalTurn(*transform());
    return f;
}

RectFrame RectTransform::Frame() const {
    // The chain of layout rectangles from this one up to the root, folded from the top.
    const RectTransform* chain[64];
    int n = 0;
    for (const RectTransform* r = this; r && n < 64; r = r->parentRect())
        chain[n++] = r;
    RectFrame f = chain[n - 1]->FrameIn(nullptr);
    for (int i = n - 2; i >= 0; --i)
        f = chain[i]->FrameIn(&f);
    return f;
}

UIRect RectTransform::rect() const {
    return Frame().rect;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    RectTransform* p = parentRect();
    UIRect parent = p ? p->rect() : ScreenSpace();
    // Axis 0 is x and 1 is y. With a parent 400 wide and anchors 0.25 to 0.75 the span is 200, so
    // a size of 150 stores -50.
    float span = parent.size()[axis] * (anchorMax[axis] - anchorMin[axis]);
    sizeDelta[axis] = size - span;
}

UIRect RectTransform::ScreenRect() const {
    return Frame().Screen();
}
Vector2 RectTransform::WorldScale() const {
    return Frame().scale;
}
float RectTransform::WorldAngle() const {
    return Frame().degrees;
}
Vector2 RectTransform::ScreenPivot() const {
    return Frame().origin;
}

void AspectRatioFitter::Apply() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || aspectMode == AspectMode::None || aspectRatio <= 0.f) return;
    UIRect own = rt->rect();
    switch (aspectMode) {
        case AspectMode::WidthControlsHeight:
            rt->SetSizeWithCurrentAnchors(1, own.width() / aspectRatio);
            break;
        case AspectMode::HeightControlsWidth:
            rt->SetSizeWithCurrentAnchors(0, own.height() * aspectRatio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            RectTransform* p = rt->parentRect();
            Vector2 ps =
                p ? p->rect().size()
                  : Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
            if (ps.y <= 0.f) return;
            // With a 400x100 parent and a ratio of 2, fitting is bound by the height and gives
            // 200x100, while enveloping is bound by the width and gives 400x200.
            bool widthLimits = (ps.x / ps.y > aspectRatio) == (aspectMode == AspectMode::EnvelopeParent);
            Vector2 size =
                widthLimits ? Vector2(ps.x, ps.x / aspectRatio) : Vector2(ps.y * aspectRatio, ps.y);
            rt->anchorMin = rt->anchorMax = Vector2(0.5f);
            rt->anchoredPosition = Vector2(0.f);
            rt->sizeDelta = size;
            break;
        }
        case AspectMode::None:
            break;
    }
}

}  // namespace td
