/*
 * Runs a rigid body on top of a Bullet body: setters store their value and push it into Bullet,
 * several of them through the Update helpers. The Bullet body exists from construction, so mass
 * and velocity can be set before it joins a world; enabling adds it to one, disabling or
 * destroying takes it out. Bullet places a body by its centre of mass, so poses go out through
 * ObjectPose and in through BodyPoseFor, both using appliedCom. Lasting forces gather in stepForce
 * and stepTorque, while impulses and velocity changes reach the body at once.
 */
#include <algorithm>
#include <cmath>

#include "platform/bullet/bullet_world.h"

namespace td {

namespace {
// Ids rise in order of creation and start at 1, which leaves 0 unused.
uint64_t NextBodyId() {
    static uint64_t next = 1;
    return next++;
}

// Drag d per second slows a body by 1 / (1 + d h) on every substep of h seconds. Bullet damps by
// (1 - c)^h per substep, so c = 1 - (1 + d h)^(-1/h).
float BulletDamping(float drag, float h) {
    // Example: drag 1 with h = 0.02 gives c = 1 - 1.02^-50, about 0.63, and Bullet's (1 - c)^0.02
    // is again 1 / 1.02. The early return also keeps h = 0 out of the division.
    if (drag <= 0.f || h <= 0.f) return 0.f;
    float c = 1.f - std::pow(1.f + drag * h, -1.f / h);
    return std::clamp(c, 0.f, 1.f);
}

// The floor keeps the total in UpdateMass above zero, so the mass shares can be divided even when
// the shapes report no volume.
float ShapeVolume(const Collider::Impl* c) {
    return std::max(c->volume, 1e-9f);
}
}  // namespace

Rigidbody::Impl::Impl(Rigidbody* r) : owner(r), id(NextBodyId()) {
    tag.kind = ObjectTag::kBody;
    tag.impl = this;
    tag.bodyKey = this;
    tag.dynamic = true;
    tag.empty = true;
    // Mass 1 and inertia 0.1 are what UpdateMass gives a body of that mass with no solid shape
    // (0.4 * 1 * 0.25). There is no motion state, so poses are read from the body itself.
    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &emptyShape, btVector3(0.1f, 0.1f, 0.1f));
    body = std::make_unique<btRigidBody>(info);
    // Bullet keeps this raw pointer, so the tag must stay at the same address as long as the body
    // lives.
    body->setUserPointer(&tag);
    rootShape = &emptyShape;
}

Rigidbody::Impl::~Impl() = default;

// Takes the turned centre-of-mass offset off the body's origin. Example: offset (0, 1, 0), a
// quarter turn about z and a body at (5, 0, 0) turn the offset into (-1, 0, 0), so the object is
// at (6, 0, 0).
void Rigidbody::Impl::ObjectPose(Vector3* position, Quaternion* rotation) const {
    const btTransform& t = body->getWorldTransform();
    Quaternion q = glm::normalize(ToGlm(t.getRotation()));
    *rotation = q;
    // Most bodies keep their centre of mass at their origin: no turn of the offset to pay for.
    *position = appliedCom == Vector3(0.f) ? ToGlm(t.getOrigin()) : ToGlm(t.getOrigin()) - q * appliedCom;
}

// The inverse of ObjectPose; both must use the same appliedCom or a pose written and read back
// would drift.
btTransform Rigidbody::Impl::BodyPoseFor(const Vector3& position, const Quaternion& rotation) const {
    Quaternion q = glm::normalize(rotation);
    return btTransform(ToBt(q), ToBt(position + q * appliedCom));
}

void Rigidbody::Impl::UpdateMass() {
    if (owner->isKinematic()) {
        // Bullet takes mass 0 as infinite: forces and contacts do not move the body.
        body->setMassProps(0.f, btVector3(0, 0, 0));
        body->updateInertiaTensor();
        return;
    }
    float mass = owner->mass();
    btVector3 inertia(0, 0, 0);
    if (solid.empty()) {
        // No solid shape: treat it as a ball of half a metre.
        float i = 0.4f * mass * 0.25f;
        inertia.setValue(i, i, i);
    } else if (rootShape != compound.get()) {
        rootShape->calculateLocalInertia(mass, inertia);
    } else {
        // Mass spread over the shapes by volume; each adds its own inertia moved to the centre of mass
        // (parallel axes). The body keeps the diagonal of the sum.
        float total = 0.f;
        // First pass: the total has to be known before any shape's share of the mass can be worked
        // out.
        for (Collider::Impl* c : solid)
            total += ShapeVolume(c);
        btMatrix3x3 sum;
        sum.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (Collider::Impl* c : solid) {
            float m = mass * ShapeVolume(c) / total;
            btVector3 local(0, 0, 0);
            c->shape->calculateLocalInertia(m, local);
            const btMatrix3x3& r = c->localToBody.getBasis();
            btMatrix3x3 diag;
            diag.setValue(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
            // Turns the shape's own diagonal inertia into body axes; the result may have terms off
            // the diagonal.
            btMatrix3x3 rotated = r * diag * r.transpose();
            const btVector3& o = c->localToBody.getOrigin();
            float o2 = o.length2();
            btMatrix3x3 shift;
            // This is |o|² on the diagonal minus the product of o with itself. Example: a share of
            // 2 kg at o = (1, 0, 0) adds 0 about x and 2 about both y and z.
            shift.setValue(o2 - o.x() * o.x(), -o.x() * o.y(), -o.x() * o.z(), -o.y() * o.x(),
                           o2 - o.y() * o.y(), -o.y() * o.z(), -o.z() * o.x(), -o.z() * o.y(),
                           o2 - o.z() * o.z());
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sum[i][j] += rotated[i][j] + m * shift[i][j];
        }
        inertia.setValue(sum[0][0], sum[1][1], sum[2][2]);
    }
    // An axis with zero inertia gets zero inverse inertia in Bullet and could not be turned at
    // all, so each axis keeps a small positive value in proportion to the mass.
    const float floor = 1e-6f * std::max(mass, 1e-6f);
    inertia.setValue(std::max(inertia.x(), floor), std::max(inertia.y(), floor),
                     std::max(inertia.z(), floor));
    body->setMassProps(mass, inertia);
    // setMassProps changes only the local inertia; the world-space inverse that the solver reads
    // is rebuilt here.
    body->updateInertiaTensor();
}

void Rigidbody::Impl::UpdateDamping() {
    // The damping value depends on the substep length, so it has to be worked out again when that
    // changes. Outside a world, a third of the fixed step stands in.
    float h = world ? world->substepTime() : Time::kFixedDeltaTime / 3.f;
    body->setDamping(BulletDamping(owner->drag(), h), BulletDamping(owner->angularDrag(), h));
}

void Rigidbody::Impl::UpdateFlags() {
    int flags = body->getCollisionFlags();
    if (owner->isKinematic()) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(flags);
        // A kinematic body must not fall asleep. The forced call is needed in both directions,
        // since Bullet's plain setter refuses to leave DISABLE_DEACTIVATION.
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setCollisionFlags(flags);
        // Only the state set for kinematic bodies is undone, so a sleeping dynamic body stays
        // asleep when its flags are refreshed.
        if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    }
    int rbFlags = body->getFlags();
    if (owner->useGravity() && !owner->isKinematic()) {
        body->setFlags(rbFlags & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(world ? ToBt(world->gravity()) : btVector3(0, -9.81f, 0));
    } else {
        // Without this flag Bullet would give the body the world's gravity again when it is added
        // or when the world's gravity changes.
        body->setFlags(rbFlags | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    if (world && world->settings().gyroscopicForces)
        body->setFlags(body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    else
        body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    body->setAngularFactor(ToBt(angularFactor));
    if (continuous && rootShape) {
        btVector3 mn, mx;
        rootShape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = (mx - mn) * 0.5f;
        // Sized by the thinnest half extent. Half extents of 0.1, 0.5 and 0.5 give r = 0.1: the
        // sweep starts once a substep moves the body more than 0.05, with a sphere of radius 0.08.
        float r = std::max(0.01f, std::min({e.x(), e.y(), e.z()}));
        body->setCcdMotionThreshold(r * 0.5f);
        body->setCcdSweptSphereRadius(r * 0.8f);
    } else {
        // A threshold of zero turns Bullet's continuous test off.
        body->setCcdMotionThreshold(0.f);
    }
}

// Kinematic bodies are skipped, as UpdateFlags already keeps them from sleeping.
void Rigidbody::Impl::Activate() {
    if (!owner->isKinematic()) body->activate(true);
}

// ---- Rigidbody -----------------------------------------------------------------------------------

Rigidbody::Rigidbody() : impl_(std::make_unique<Impl>(this)) {}

Rigidbody::~Rigidbody() {
    // The world was given a raw pointer to the Impl, so it must let go before the Impl is freed.
    if (impl_->world) impl_->world->RemoveBody(impl_.get(), false);
}

void Rigidbody::Awake() {}

void Rigidbody::OnEnable() {
    if (BulletWorld* w = BulletWorld::Of(this)) w->AddBody(impl_.get());
}

void Rigidbody::OnDisable() {
    if (impl_->world) impl_->world->RemoveBody(impl_.get());
}

void Rigidbody::OnDestroy() {
    if (impl_->world) impl_->world->RemoveBody(impl_.get());
}

void Rigidbody::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN is refused along with zero and negative values.
    if (!(mass > 0.f) || !std::isfinite(mass)) return;
    mass_ = std::max(mass, 1e-7f);
    impl_->UpdateMass();
    impl_->Activate();
}

void Rigidbody::SetDrag(float drag) {
    if (!std::isfinite(drag)) return;
    drag_ = std::max(0.f, drag);
    impl_->UpdateDamping();
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!std::isfinite(drag)) return;
    angularDrag_ = std::max(0.f, drag);
    impl_->UpdateDamping();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    impl_->UpdateFlags();
    impl_->Activate();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (kinematic) {
        // Cleared on the body directly, because SetVelocity and SetAngularVelocity ignore a
        // kinematic body and could not remove what is left over.
        impl_->body->setLinearVelocity(btVector3(0, 0, 0));
        impl_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    impl_->UpdateMass();
    impl_->UpdateFlags();
    // The broad phase pairs kinematic bodies differently: filter again.
    if (impl_->world) impl_->world->BodyChanged(impl_.get());
    impl_->Activate();
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    if (!IsFinite(local)) return;
    centerOfMass_ = local;
    // In a world the new centre goes through BodyChanged. Writing appliedCom alone would make
    // ObjectPose report a different position for a body that had not moved.
    if (impl_->world) {
        impl_->world->BodyChanged(impl_.get());
    } else {
        impl_->appliedCom = local;
    }
}

void Rigidbody::SetAngularFactor(const Vector3& factor) {
    // Kept in the Impl as well, because UpdateFlags applies it again on each call.
    impl_->angularFactor = factor;
    impl_->body->setAngularFactor(ToBt(factor));
}

void Rigidbody::SetContinuous(bool continuous) {
    impl_->continuous = continuous;
    impl_->UpdateFlags();
}

Vector3 Rigidbody::velocity() const {
    return ToGlm(impl_->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!IsFinite(v) || isKinematic_) return;
    impl_->body->setLinearVelocity(ToBt(v));
    // Setting zero does not wake a sleeping body.
    if (v != vec3::zero) impl_->Activate();
}

Vector3 Rigidbody::angularVelocity() const {
    return ToGlm(impl_->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!IsFinite(w) || isKinematic_) return;
    impl_->body->setAngularVelocity(ToBt(w));
    if (w != vec3::zero) impl_->Activate();
}

Vector3 Rigidbody::position() const {
    // Outside a world the Transform holds the pose; the Bullet body may not have been placed yet.
    if (!impl_->world) return transform()->position();
    Vector3 p;
    Quaternion q;
    impl_->ObjectPose(&p, &q);
    return p;
}

Quaternion Rigidbody::rotation() const {
    if (!impl_->world) return transform()->rotation();
    Vector3 p;
    Quaternion q;
    impl_->ObjectPose(&p, &q);
    return q;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!impl_->world) return transform()->position() + transform()->rotation() * centerOfMass_;
    return ToGlm(impl_->body->getCenterOfMassPosition());
}

// Despite the Bullet name, the offset is in world axes, measured from the centre of mass; the
// result is v + w × r. Spinning at (0, 2, 0), a point at offset (1, 0, 0) gains (0, 0, -2).
Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    return ToGlm(
        impl_->body->getVelocityInLocalPoint(ToBt(worldPoint) - impl_->body->getCenterOfMassPosition()));
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // A zero force returns before Activate, so calling this each frame with nothing to add lets
    // the body sleep.
    if (isKinematic_ || !IsFinite(force) || force == vec3::zero) return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            impl_->stepForce += f;
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels the later division, so bodies of different mass gain
            // the same speed.
            impl_->stepForce += f * mass_;
            break;
        case ForceMode::Impulse:
            impl_->body->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // The linear factor is applied by hand, since setting a velocity, unlike applying an
            // impulse, does not respect locked axes.
            impl_->body->setLinearVelocity(impl_->body->getLinearVelocity() +
                                           f * impl_->body->getLinearFactor());
            break;
    }
    impl_->Activate();
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
    AddForce(rotation() * localForce, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (isKinematic_ || !IsFinite(torque) || torque == vec3::zero) return;
    btVector3 t = ToBt(torque);
    // Acceleration and velocity change ignore the inertia: scale by the world inertia tensor.
    auto inertiaTimes = [this](const btVector3& v) {
        const btMatrix3x3& basis = impl_->body->getWorldTransform().getBasis();
        btVector3 local = v * basis;  // into body axes
        btVector3 inv = impl_->body->getInvInertiaDiagLocal();
        // Dividing by the inverse inertia multiplies by the inertia: 3 rad/s² about an axis with
        // inverse 0.5 needs a torque of 6. An axis with inverse 0 cannot turn and gets none.
        btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                         inv.z() > 0 ? local.z() / inv.z() : 0);
        return basis * scaled;
    };
    switch (mode) {
        case ForceMode::Force:
            impl_->stepTorque += t;
            break;
        case ForceMode::Acceleration:
            impl_->stepTorque += inertiaTimes(t);
            break;
        case ForceMode::Impulse:
            impl_->body->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            impl_->body->setAngularVelocity(impl_->body->getAngularVelocity() +
                                            t * impl_->body->getAngularFactor());
            break;
    }
    impl_->Activate();
}

void Rigidbody::AddRelativeTorque(const Vector3& localTorque, ForceMode mode) {
    AddTorque(rotation() * localTorque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    if (isKinematic_ || !IsFinite(force) || !IsFinite(worldPoint)) return;
    // Acceleration and velocity change at a point act like force and impulse scaled by the mass.
    Vector3 f = force;
    // Converted before the torque is formed: AddTorque would take a cross product passed as
    // VelocityChange for an angular velocity and leave out the inertia.
    if (mode == ForceMode::Acceleration) {
        f *= mass_;
        mode = ForceMode::Force;
    } else if (mode == ForceMode::VelocityChange) {
        f *= mass_;
        mode = ForceMode::Impulse;
    }
    // The lever arm starts at the centre of mass, not the object's origin. A force (0, 10, 0)
    // applied 2 along x gives a torque of (0, 0, 20).
    Vector3 r = worldPoint - worldCenterOfMass();
    AddForce(f, mode);
    AddTorque(glm::cross(r, f), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    Vector3 com = worldCenterOfMass();
    // The lowered centre only tilts the push upwards; range and falloff use the true centre. With
    // radius 10 and distance 4, a force of 100 becomes 60.
    Vector3 from = center - Vector3(0.f, upwardsModifier, 0.f);
    Vector3 d = com - from;
    float dist = Distance(com, center);
    // A radius of zero or less means no range limit and full force at any distance.
    if (radius > 0.f && dist > radius) return;
    float falloff = radius > 0.f ? 1.f - dist / radius : 1.f;
    Vector3 dir = Normalized(d);
    if (dir == vec3::zero) dir = vec3::up;
    AddForce(dir * (force * falloff), mode);
}

void Rigidbody::Teleport(const Vector3& position, const Quaternion& rotation) {
    if (!IsFinite(position) || !IsFinite(rotation)) return;
    btTransform pose = impl_->BodyPoseFor(position, rotation);
    impl_->body->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
    // moving only one would turn the jump into a burst of speed.
    impl_->body->setInterpolationWorldTransform(pose);
    transform()->SetPoseFromBackend(position, rotation);
    // Read after the Transform is written, so the recorded count includes this change.
    impl_->syncedChange = transform()->changeCount();
    // A move still waiting would otherwise pull the body away from its new place.
    impl_->hasMovePosition = impl_->hasMoveRotation = false;
    // Refreshes the broad phase box now, so queries made before the next step look in the new
    // place.
    if (impl_->world && impl_->inWorld) impl_->world->dynamics()->updateSingleAabb(impl_->body.get());
    impl_->Activate();
}

void Rigidbody::MovePosition(const Vector3& position) {
    if (!IsFinite(position)) return;
    // A dynamic body jumps at once and keeps its rotation; a kinematic one only stores the target.
    // Position and rotation targets have separate flags, so one can be set without the other.
    if (!isKinematic_) {
        Teleport(position, rotation());
        return;
    }
    impl_->hasMovePosition = true;
    impl_->movePosition = position;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!IsFinite(rotation)) return;
    if (!isKinematic_) {
        Teleport(position(), rotation);
        return;
    }
    impl_->hasMoveRotation = true;
    impl_->moveRotation = glm::normalize(rotation);
}

void Rigidbody::WakeUp() {
    impl_->Activate();
}

bool Rigidbody::IsSleeping() const {
    // A body that is merely about to sleep counts as awake, and a kinematic one does not report
    // sleeping once UpdateFlags has set its state.
    return impl_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace td
