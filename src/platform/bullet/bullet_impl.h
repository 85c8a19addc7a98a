#pragma once
// The Bullet side of rigid bodies, colliders and hinge joints. Only the files of this folder see it.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace td {

class BulletWorld;

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 ToGlm(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion ToGlm(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// What a collision object in the world stands for; every object's user pointer points at one. The
// broad-phase filter and the queries read only this.
struct ObjectTag {
    enum Kind { kBody, kCollider };
    Kind kind = kBody;
    void* impl = nullptr;           // the Rigidbody::Impl or Collider::Impl
    uint32_t layerBits = 1;         // layers of the colliders it carries
    uint32_t collideMask = ~0u;     // layers any of them collides with
    const void* bodyKey = nullptr;  // the body it moves with; null for a static collider
    bool dynamic = false;           // moved by the solver (not kinematic, not static)
    bool trigger = false;
    bool empty = false;  // no solid shape: never pairs
    // Colliders it carries (1 for a lone shape); single holds the id when there is exactly one.
    uint64_t single = 0;
};

struct Collider::Impl {
    explicit Impl(Collider* c);
    ~Impl();

    Collider* owner;
    // Its object, kept from registration on (a component never changes object): the step reads its
    // layer and transform for every collider, and one pointer fewer to follow shows.
    GameObject* gameObject = nullptr;
    uint64_t id;  // creation order; orders contact pairs so events are deterministic
    ObjectTag tag;
    BulletWorld* world = nullptr;  // set while registered
    // The body it belongs to while attached (solid shapes go into the body's shape, triggers follow it).
    Rigidbody::Impl* body = nullptr;
    bool dormant = false;    // under a body that is out of the world
    bool shapeDirty = true;  // rebuild the shape before the next step or query
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;  // mesh colliders
    // Its own collision object: a static collider, or a trigger (static or following its body).
    std::unique_ptr<btCollisionObject> object;
    bool objectInWorld = false;
    btTransform localToBody = btTransform::getIdentity();  // shape pose in the body frame (attached)
    Vector3 builtScale{1.f};
    unsigned long pathKey = ~0ul;  // sum of the change counts from this transform up to the body/root
    const Transform* pathParent = nullptr;
    int layer = 0;
    bool trigger = false;
    float volume = 1.f;
    bool warned = false;
    // What was learnt from the components of its object and of its body's, valid while SideKey says
    // they are the same: whether any may hear contacts, and whether none defines the stay hook ([0] of
    // collisions, [1] of triggers; a component only ever learns that it leaves a hook to the base).
    struct SideKey {
        uint64_t own = 0, body = 0;
        const GameObject* bodyObject = nullptr;
        bool operator==(const SideKey&) const = default;
    };
    SideKey hearsKey;
    bool hears = true;
    SideKey deafKey[2];
    // GameObject::componentVersions() when each was learnt: while it stays, only the body can differ.
    uint64_t hearsAll = ~0ull;
    uint64_t deafAll[2] = {~0ull, ~0ull};

    int Layer() const;
    // Builds the shape for the transform's scale.
    void BuildShape();
    // The change key of the transforms between this collider and `stop` (exclusive; null: the root),
    // which it watches from then on.
    unsigned long PathKey(const Transform* stop, const Transform** parentOut) const;
};

struct Rigidbody::Impl {
    explicit Impl(Rigidbody* r);
    ~Impl();

    Rigidbody* owner;
    Transform* transform = nullptr;  // its object's, kept from registration on
    GameObject* gameObject = nullptr;
    uint64_t id;
    ObjectTag tag;
    BulletWorld* world = nullptr;  // set while registered
    bool inWorld = false;          // the btRigidBody is in the dynamics world
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape emptyShape;
    btCollisionShape* rootShape = nullptr;
    int rootType = EMPTY_SHAPE_PROXYTYPE;
    std::vector<Collider::Impl*> colliders;  // attached, by collider id
    std::vector<Collider::Impl*> solid;      // index = child index in the compound
    std::vector<Collider::Impl*> triggers;
    std::vector<HingeJoint::Impl*> joints;  // joints that use this body, on either side
    bool shapeDirty = true;
    Vector3 scale{1.f};
    Vector3 appliedCom{0.f};  // centre of mass the body frame was built with
    unsigned long syncedChange = ~0ul;
    Vector3 angularFactor{1.f};
    bool continuous = false;
    // Forces of the current step, applied on every substep.
    btVector3 stepForce{0, 0, 0};
    btVector3 stepTorque{0, 0, 0};
    bool hasMovePosition = false, hasMoveRotation = false;
    Vector3 movePosition{0.f};
    Quaternion moveRotation{1.f, 0.f, 0.f, 0.f};
    btTransform moveStart;
    // Velocities before the step, for the relative velocity of contacts.
    btVector3 preVelocity{0, 0, 0};
    btVector3 preAngularVelocity{0, 0, 0};

    // Object pose from the body pose (the body's origin is the centre of mass).
    void ObjectPose(Vector3* position, Quaternion* rotation) const;
    btTransform BodyPoseFor(const Vector3& position, const Quaternion& rotation) const;
    void UpdateMass();
    void UpdateDamping();
    void UpdateFlags();
    void Activate();
};

struct HingeJoint::Impl {
    explicit Impl(HingeJoint* j);
    ~Impl();

    HingeJoint* owner;
    BulletWorld* world = nullptr;  // set while registered
    bool dirty = true;             // rebuild before the next step
    bool configureAnchor = true;   // compute the connected anchor at the next build (auto mode)
    bool hasBasis = false;         // the axis frames below are known
    std::unique_ptr<btHingeConstraint> constraint;
    Rigidbody::Impl* bodyA = nullptr;
    Rigidbody::Impl* bodyB = nullptr;  // null: the world
    btMatrix3x3 basisA, basisB;        // hinge frames (z = axis) in the body frames (world for no body)
    bool collisionDisabled = false;
    bool wantsBody = false;  // connected to a body (not the world); a destroyed one leaves the joint idle
    bool warned = false;

    // Makes the constraint when both bodies are in the world.
    void Build();
    void Drop();
    // Pivots follow the bodies' scales and centres of mass.
    void UpdateFrames();
    void ApplyLimits();
};

}  // namespace td
