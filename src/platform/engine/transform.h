#pragma once
// Position, rotation and scale of a scene object, local to its parent, with world-space views.
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/engine/math.h"

namespace td {

class GameObject;

class Transform {
  public:
    explicit Transform(GameObject* owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return gameObject_; }

    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return EulerAngles(rotation()); }
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * vec3::forward; }
    Vector3 right() const { return rotation() * vec3::right; }
    Vector3 up() const { return rotation() * vec3::up; }
    void SetForward(const Vector3& f) { SetRotation(LookRotation(f)); }

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;

    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vector3& localEulerDegrees) {
        SetLocalRotation(localRotation_ * Euler(localEulerDegrees));
    }
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& target, const Vector3& worldUp = vec3::up);

    Transform* parent() const { return parent_; }
    Transform* root();
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;

    // Bumped on every change to this transform's own values, so a backend (physics) can tell that game
    // code moved the object. A parent's move does not bump it.
    unsigned long changeCount() const { return changeCount_; }
    // Lets a backend write a pose back without counting it as a game-code move.
    void SetPoseFromBackend(const Vector3& worldPosition, const Quaternion& worldRotation);
    // Bumped on every change to the values or the parent of a watched transform (backend writes aside),
    // so a backend that keeps what it learnt from some transforms can skip looking at them all again
    // while this stays the same.
    static unsigned long watchedChanges() { return watchedChanges_; }
    // Counts this transform's changes in watchedChanges from now on (it stays watched).
    void Watch() const { watched_ = true; }
    // Bumped whenever any transform's scale takes another value or any transform changes parent: while
    // it stays the same, no lossyScale anywhere has changed.
    static unsigned long scaleChanges() { return scaleChanges_; }

  private:
    friend class GameObject;
    friend class Scene;
    void DetachChild(Transform* child);
    void Changed() {
        ++changeCount_;
        if (watched_) ++watchedChanges_;
    }

    GameObject* gameObject_;
    Vector3 localPosition_{0.f};
    Quaternion localRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 localScale_{1.f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    unsigned long changeCount_ = 0;
    mutable bool watched_ = false;
    static inline unsigned long watchedChanges_ = 0;
    static inline unsigned long scaleChanges_ = 0;
};

}  // namespace td
