/*
 * Owns an object's components and carries activity changes down the hierarchy. SetActive and a
 * change of parent both compare the effective activity before and after, and PropagateActivity
 * sends hooks only when it differs. The order of root objects lives in the scene's root list,
 * which is edited here directly.
 */
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/scene.h"

namespace td {

GameObject::GameObject(Scene* scene, std::string objectName)
    : name(std::move(objectName)), scene_(scene), transform_(this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject()->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Under an inactive parent both answers are false, so the flag changes without any hook.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now) PropagateActivity(now);
}

void GameObject::PropagateActivity(bool nowActive) {
    // Components first, then children in order; indices because hooks may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // A component awaiting destruction is not woken again, but still gets the OnDisable it is
        // owed.
        if (c->destroyRequested() && nowActive) continue;
        if (nowActive) {
            scene_->WakeUp(c);
        } else if (c->enableSent_) {
            c->enableSent_ = false;
            scene_->StopRoutinesOf(c);
            c->OnDisable();
        }
        // A hook may have flipped this object again; the later call handles the rest.
        if (activeInHierarchy() != nowActive) return;
    }
    // A copy, because hooks may add or move children during the walk; the parent check below skips
    // those that moved away.
    std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) {
        GameObject* go = child->gameObject();
        if (go->activeSelf_ && go->transform()->parent() == &transform_) go->PropagateActivity(nowActive);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Owner and list entry come first, so the component can reach its object and siblings when the
    // scene registers it.
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    ComponentsChanged();
    scene_->Register(c);
}

void GameObject::OnParentChanged(bool wasRoot, bool wasActive) {
    bool isRoot = transform_.parent() == nullptr;
    if (wasRoot && !isRoot) scene_->RootRemoved(this);
    if (!wasRoot && isRoot) scene_->RootAdded(this);
    bool now = activeInHierarchy();
    if (wasActive != now) PropagateActivity(now);
}

int GameObject::RootIndex() const {
    auto& roots = scene_->roots_;
    auto it = std::find(roots.begin(), roots.end(), this);
    // An object that is not a root gets the number of roots, one past the last index.
    return static_cast<int>(it - roots.begin());
}

void GameObject::SetRootIndex(int index) {
    auto& roots = scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    // Clamped after the removal: with three roots, two remain, so index 5 becomes 2, the end.
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, this);
}

}  // namespace td
