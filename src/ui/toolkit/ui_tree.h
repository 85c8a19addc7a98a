#pragma once
// Walks a canvas's tree in drawing order (parents before children, earlier siblings first), carrying
// what the canvas groups and masks above each object say. Drawing and hit-testing share it, so what a
// player sees on top is what catches the touch.
#include "platform/ui.h"

namespace td::ui_tree {

struct Inherited {
    float alpha = 1.f;
    bool blocksRaycasts = true;
    bool interactable = true;
    bool clipped = false;
    UIRect clip;
    RectFrame frame;  // the object's own layout frame
    bool hasFrame = false;
};

// Applies the layout rectangle, groups and mask on `object` to what its parent passed down.
Inherited Apply(const GameObject& object, Inherited from);

// Calls visit(object, inherited) for every active object below (and including) root, in drawing order.
template <typename F>
void Walk(const GameObject& root, Inherited inherited, F&& visit) {
    if (!root.activeSelf()) return;
    Inherited here = Apply(root, inherited);
    visit(root, here);
    for (Transform* child : root.transform()->children())
        Walk(*child->gameObject(), here, visit);
}

// The root canvas's own inherited state (its own groups and mask applied).
inline Inherited Start() {
    return Inherited{};
}

}  // namespace td::ui_tree
