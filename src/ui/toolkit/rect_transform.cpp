#include <algorithm>
#include <cmath>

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

namespace {
Vector2 Turn(Vector2 v, float degrees) {
    if (degrees == 0.f) return v;
    float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
float LocalTurn(const Transform& t) {
    const Quaternion& q = t.localRotation();
    if (q.x == 0.f && q.y == 0.f && q.z == 0.f) return 0.f;
    float z = t.localEulerAngles().z;
    return z > 180.f ? z - 360.f : z;
}
}  // namespace

void RectTransform::WorldAffine(Vector2& origin, Vector2& scale, float& degrees) const {
    RectTransform* parent = parentRect();
    if (!parent) {
        origin = Vector2(0.f);
        degrees = 0.f;
        if (auto* c = GetComponent<Canvas>()) {
            scale = Vector2(c->scaleFactor());
            return;
        }
        scale = Vector2(1.f);
    } else {
        parent->WorldAffine(origin, scale, degrees);
    }
    Vector3 ls = transform()->localScale();
    UIRect p = parent ? parent->rect() : ParentSpace(*this);
    Vector2 anchorRef = p.min + p.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
    origin += Turn(scale * (anchorRef + anchoredPosition), degrees);
    scale *= Vector2(ls.x, ls.y);
    degrees += LocalTurn(*transform());
}

UIRect RectTransform::ScreenRect() const {
    Vector2 origin, scale;
    float degrees;
    WorldAffine(origin, scale, degrees);
    UIRect local = rect();
    Vector2 corners[4] = {local.min, {local.max.x, local.min.y}, local.max, {local.min.x, local.max.y}};
    UIRect out{Vector2(1e30f), Vector2(-1e30f)};
    for (Vector2 c : corners) {
        Vector2 p = origin + Turn(scale * c, degrees);
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

Vector2 RectTransform::WorldScale() const {
    Vector2 origin, scale;
    float degrees;
    WorldAffine(origin, scale, degrees);
    return scale;
}

float RectTransform::WorldAngle() const {
    Vector2 origin, scale;
    float degrees;
    WorldAffine(origin, scale, degrees);
    return degrees;
}

Vector2 RectTransform::ScreenPivot() const {
    Vector2 origin, scale;
    float degrees;
    WorldAffine(origin, scale, degrees);
    return origin;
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
