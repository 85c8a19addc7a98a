/*
 * Fits canvases to the window, sorts them, draws their object trees and answers what groups allow.
 * Awake puts a canvas in a registry and hooks its drawing into the scene's draw phase; OnDestroy
 * undoes both. On the way down the tree, ui_tree::Apply turns the parent's frame, clip, alpha and
 * interaction flags into those of each object. The CanvasGroup questions go the other way, from an
 * object up through its parents, and stop at a group that ignores its parents.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "ui/toolkit/ui_tree.h"

namespace td {

namespace {
long gNextCanvas = 1;
// Every canvas that woke and was not destroyed, so hit-testing need not search the whole scene.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

float Canvas::scaleFactor() const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize)
        return constantScaleFactor > 0.f ? constantScaleFactor : 1.f;
    // At least one pixel, so a window of zero size does not lead to log2(0) below or a scale of 0.
    float w = static_cast<float>(std::max(1, Screen::width()));
    float h = static_cast<float>(std::max(1, Screen::height()));
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
    // Example: an 800x600 reference in a 1600x900 window gives 2 and 1.5. Expand takes 1.5, so the
    // whole reference fits; Shrink takes 2, so the window is filled.
    float rw = w / referenceResolution.x, rh = h / referenceResolution.y;
    switch (screenMatchMode) {
        case MatchMode::Expand:
            return std::min(rw, rh);
        case MatchMode::Shrink:
            return std::max(rw, rh);
        case MatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending in log space keeps a 2x wider and a 2x taller window symmetric.
    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // With ratios 2 and 0.5 and m = 0.5 the logs 1 and -1 cancel out and the scale is 1, where a
    // plain average would give 1.25.
    return std::exp2(std::log2(rw) * (1.f - m) + std::log2(rh) * m);
}

// The window in canvas units: 1600x900 pixels at scale 2 are 800x450.
Vector2 Canvas::size() const {
    float s = scaleFactor();
    return Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / s;
}

void Canvas::Awake() {
    creation_ = gNextCanvas++;
    Registry().push_back(this);
    // Without a RectTransform, Apply would give the root no frame, and a mask on it would have
    // nothing to clip to.
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    drawHook_ = scene()->AddPhaseHook(FramePhase::Draw, [this] {
        if (isActiveAndEnabled()) Draw();
    });
}

Canvas::~Canvas() {
    // Finds nothing after OnDestroy has run, and otherwise keeps a dead pointer out of the
    // registry.
    std::erase(Registry(), this);
}

void Canvas::OnDestroy() {
    std::erase(Registry(), this);
    // The hook holds this canvas's pointer, so it must be gone before the canvas is.
    if (drawHook_) scene()->RemovePhaseHook(drawHook_);
    drawHook_ = 0;
}

std::vector<Canvas*> Canvas::InDrawOrder(const Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : Registry()) {
        if (c->scene() != &scene || !c->isActiveAndEnabled() || c->destroyRequested()) continue;
        Transform* p = c->transform()->parent();
        // The search starts at the parent because it would otherwise find this very canvas.
        if (p && p->gameObject()->GetComponentInParent<Canvas>()) continue;  // nested: drawn by its root
        out.push_back(c);
    }
    // Lower orders come first and end up underneath; with equal orders the canvas that woke later
    // lies on top.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->creation_ < b->creation_;
    });
    return out;
}

void Canvas::Draw() const {
    UIDrawContext ctx;
    ctx.screenHeight = static_cast<float>(Screen::height());
    ctx.order = sortingOrder;
    // Masks open and close around their subtree, so the walk is written out here rather than with Walk.
    auto drawObject = [&](const GameObject& o, const ui_tree::Inherited& in, auto& self) -> void {
        if (!o.activeSelf()) return;
        ui_tree::Inherited here = ui_tree::Apply(o, in);
        UIDrawContext c = ctx;
        c.groupAlpha = here.alpha;
        c.clipped = here.clipped;
        c.clip = here.clip;
        c.frame = here.frame;
        c.hasFrame = here.hasFrame;
        for (auto& comp : o.components())
            if (auto* g = dynamic_cast<const Graphic*>(comp.get());
                g && g->enabled() && !g->destroyRequested())
                g->Draw(c);
        const RectMask* rectMask = o.GetComponent<RectMask>();
        // here.clip is already cut to the outer masks, so an inner mask cannot widen it. One flag
        // guards both push and pop, which keeps them paired.
        bool mask = rectMask && rectMask->enabled() && here.clipped;
        if (mask) Draw2D::PushClip(ctx.ToDrawRect(here.clip), ctx.order);
        for (Transform* child : o.transform()->children())
            self(*child->gameObject(), here, self);
        if (mask) Draw2D::PopClip(ctx.order);
    };
    drawObject(*gameObject(), ui_tree::Start(), drawObject);
    if (afterDraw) afterDraw(*this);
}

namespace {

// Visits the enabled groups from the object upwards, up to the first that ignores its parents' groups;
// a visit that answers false stops the walk.
template <typename Visit>
void ForEachGroup(const GameObject* object, Visit visit) {
    for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!visit(*g) || g->ignoreParentGroups) return;
        }
}

// Whether every group that applies to the object has `flag` set.
bool EveryGroup(const GameObject* object, bool CanvasGroup::*flag) {
    bool all = true;
    // The assignment is also the answer, so the walk ends at the first group with the flag off. An
    // object under no group gets true.
    ForEachGroup(object, [&](const CanvasGroup& g) { return all = g.*flag; });
    return all;
}

}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* object) {
    float a = 1.f;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Group alphas multiply: 0.5 inside 0.5 gives 0.25.
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* object) {
    return EveryGroup(object, &CanvasGroup::interactable);
}

bool CanvasGroup::BlocksRaycasts(const GameObject* object) {
    return EveryGroup(object, &CanvasGroup::blocksRaycasts);
}

namespace ui_tree {

// `from` is a copy, so siblings all start from their parent's values and do not affect each other.
Inherited Apply(const GameObject& object, Inherited from) {
    if (auto* rt = object.GetComponent<RectTransform>()) {
        from.frame = rt->FrameIn(from.hasFrame ? &from.frame : nullptr);
        from.hasFrame = true;
    } else {
        // Breaks the chain of frames: a RectTransform below this object is laid out without a
        // parent frame. The clip is kept.
        from.hasFrame = false;
    }
    for (auto& comp : object.components()) {
        if (comp->destroyRequested() || !comp->enabled()) continue;
        if (auto* g = dynamic_cast<const CanvasGroup*>(comp.get())) {
            // Replaces what the parents' groups gave instead of combining with it. The clip is not
            // part of this, so such a group still stays inside outer masks.
            if (g->ignoreParentGroups) {
                from.alpha = g->alpha;
                from.blocksRaycasts = g->blocksRaycasts;
                from.interactable = g->interactable;
            } else {
                from.alpha *= g->alpha;
                from.blocksRaycasts = from.blocksRaycasts && g->blocksRaycasts;
                from.interactable = from.interactable && g->interactable;
            }
        } else if (dynamic_cast<const RectMask*>(comp.get())) {
            if (from.hasFrame) {
                UIRect r = from.frame.Screen();
                from.clip = from.clipped ? from.clip.Intersect(r) : r;
                from.clipped = true;
            }
        }
    }
    return from;
}

}  // namespace ui_tree

}  // namespace td
