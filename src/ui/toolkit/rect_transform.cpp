#include <algorithm>

#include "platform/ui.h"

namespace td {

UIRect UIRect::Intersect(const UIRect& o) const {
    UIRect r{glm::max(min, o.min), glm::min(max, o.max)};
    r.max = glm::max(r.max, r.min);
    return r;
}

void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 shift = value - offsetMin();
    sizeDelta -= shift;
    anchoredPosition += shift * (Vector2(1.f) - pivot);
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 shift = value - offsetMax();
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

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

namespace {
// The parent's rectangle in its own space: a canvas at the root, else the screen in pixels.
UIRect ParentSpace(const RectTransform& r) {
    if (RectTransform* p = r.parentRect()) return p->rect();
    return {{0.f, 0.f}, {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}};
}
}  // namespace

UIRect RectTransform::rect() const {
    if (auto* c = GetComponent<Canvas>(); c && !parentRect()) return {{0.f, 0.f}, c->size()};
    UIRect parent = ParentSpace(*this);
    Vector2 span = parent.size() * (anchorMax - anchorMin);
    Vector2 size = span + sizeDelta;
    Vector2 lo = -pivot * size;
    return {lo, lo + size};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    UIRect parent = ParentSpace(*this);
    float span = parent.size()[axis] * (anchorMax[axis] - anchorMin[axis]);
    sizeDelta[axis] = size - span;
}

void RectTransform::WorldAffine(Vector2& origin, Vector2& scale) const {
    RectTransform* parent = parentRect();
    if (!parent) {
        origin = Vector2(0.f);
        if (auto* c = GetComponent<Canvas>()) {
            scale = Vector2(c->scaleFactor());
            return;
        }
        scale = Vector2(1.f);
    } else {
        parent->WorldAffine(origin, scale);
    }
    Vector3 ls = transform()->localScale();
    UIRect p = parent ? parent->rect() : ParentSpace(*this);
    Vector2 anchorRef = p.min + p.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    origin += scale * (anchorRef + anchoredPosition);
    scale *= Vector2(ls.x, ls.y);
}

UIRect RectTransform::ScreenRect() const {
    Vector2 origin, scale;
    WorldAffine(origin, scale);
    UIRect local = rect();
    Vector2 a = origin + scale * local.min, b = origin + scale * local.max;
    return {glm::min(a, b), glm::max(a, b)};
}

Vector2 RectTransform::WorldScale() const {
    Vector2 origin, scale;
    WorldAffine(origin, scale);
    return scale;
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
