/*
 * Stores local values and derives world ones on demand by walking up the parents, so nothing needs
 * refreshing when a parent moves. World setters convert through the parent and end in the local
 * setters, which count the change through Changed. SetParent keeps both ends of the link in step,
 * then tells the GameObject.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"

namespace td {

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalised so that rounding from repeated products does not build up and rotation() stays of
    // unit length.
    localRotation_ = glm::normalize(q);
    Changed();
}

void Transform::SetLocalScale(const Vector3& s) {
    // Compared before the assignment: writing the same scale again leaves scaleChanges alone,
    // though Changed still counts it.
    if (s != localScale_) ++scaleChanges_;
    localScale_ = s;
    Changed();
}

glm::mat4 Transform::localToWorldMatrix() const {
    // Applied right to left: scale, then rotate, then translate.
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(glm::mat4(1.f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vector3 Transform::lossyScale() const {
    // Multiplies axis by axis and ignores rotations between the levels, so under a rotated,
    // unevenly scaled parent it only approximates the true scale.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // Solves parent rotation * local = q for local, the reverse of rotation().
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetPoseFromBackend(const Vector3& worldPosition, const Quaternion& worldRotation) {
    // Writing the fields directly skips Changed, so the counters need no restoring here.
    if (!parent_) {  // most bodies are roots: their world pose is their local one
        localPosition_ = worldPosition;
        localRotation_ = glm::normalize(worldRotation);
        return;
    }
    // The setters below bump both counters; putting the old values back hides the write from
    // whoever compares them.
    const unsigned long keep = changeCount_, keepWatched = watchedChanges_;
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    changeCount_ = keep;
    watchedChanges_ = keepWatched;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * glm::vec4(p, 1.f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    // With w = 0 the translation drops out, while rotation and scale still apply, unlike
    // TransformDirection, which only rotates.
    return Vector3(localToWorldMatrix() * glm::vec4(v, 0.f));
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = AngleAxis(degrees, axis);
    // Swings the offset from the pivot: half a turn about the y axis through the origin takes (1,
    // 0, 0) to (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    // A target at this very position gives no direction to face, so the rotation is left alone.
    if (Normalized(d) == vec3::zero) return;
    SetRotation(LookRotation(d, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

void Transform::DetachChild(Transform* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Refusing itself and its own descendants keeps the tree free of cycles, on which the walks up
    // the parents would never end.
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    // The world pose, scale and active state must be read before the link changes, since they
    // depend on the old parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    bool wasRoot = parent_ == nullptr;
    bool wasActive = gameObject_->activeInHierarchy();
    if (parent_) parent_->DetachChild(this);
    ++scaleChanges_;  // a new parent may scale it otherwise
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides out the new parent's scale: world scale 2 under a parent of scale 4 gives local
        // 1, 2 / 4 = 0.5. An axis the parent scales to 0 gets 0 instead of a division by zero.
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.f);
        SetLocalScale(
            Vector3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0));
    }
    // Counts the move even when the local values were kept.
    Changed();
    gameObject_->OnParentChanged(wasRoot, wasActive);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        // Takes one name per turn: "a/b" looks for "a" among the children, then "b" below it. Only
        // the first child of a given name is followed, and a missing name ends the loop with null.
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->name == name) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // Still being at the start means the path was empty, which counts as not found.
    return const_cast<Transform*>(t == this ? nullptr : t);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return gameObject_->RootIndex();
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        gameObject_->SetRootIndex(index);
        return;
    }
    auto& list = parent_->children_;
    // Taken out first, so the index counts places among the other children: moving A to 2 in A, B,
    // C gives B, C, A.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // For a child, the clamp in SetSiblingIndex turns this large index into the end of the list.
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform, so it counts as a child of itself; SetParent checks that case
    // separately.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace td
