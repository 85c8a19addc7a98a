#include <algorithm>

#include "platform/bullet/bullet_world.h"
#include "platform/engine/log.h"

namespace td {

namespace {
template <typename T>
void EraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

// A frame whose z axis is `axis`.
btMatrix3x3 BasisAlong(const btVector3& axis) {
    btVector3 z = axis.fuzzyZero() ? btVector3(1, 0, 0) : axis.normalized();
    btVector3 x, y;
    btPlaneSpace1(z, x, y);
    btMatrix3x3 m;
    m.setValue(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return m;
}

// A hinge that skips Bullet's per-substep limit test while it swings free: the test works out the hinge
// angle (an atan2) for every joint on every substep only to find that there is no limit. Limits and
// motors fall back to Bullet's own path.
class FreeSwingingHinge : public btHingeConstraint {
  public:
    using btHingeConstraint::btHingeConstraint;
    void getInfo1(btConstraintInfo1* info) override {
        // Lower above upper is how a free hinge is set (a limit of one angle has them equal).
        if (getLowerLimit() <= getUpperLimit() || getEnableAngularMotor()) {
            btHingeConstraint::getInfo1(info);
            return;
        }
        info->m_numConstraintRows = 5;  // 3 linear, 2 angular: no limit row
        info->nub = 1;
    }
};
}  // namespace

HingeJoint::Impl::Impl(HingeJoint* j) : owner(j) {}

HingeJoint::Impl::~Impl() {
    Drop();
}

void HingeJoint::Impl::Drop() {
    if (constraint) {
        if (world) world->dynamics()->removeConstraint(constraint.get());
        constraint.reset();
        // What hung on the joint falls free.
        if (bodyA) bodyA->Activate();
        if (bodyB) bodyB->Activate();
    }
    if (bodyA) EraseValue(bodyA->joints, this);
    if (bodyB) EraseValue(bodyB->joints, this);
    bodyA = bodyB = nullptr;
}

void HingeJoint::Impl::Build() {
    Drop();
    if (!world) return;
    if (owner->destroyRequested()) {  // going at the end of the frame
        dirty = false;
        return;
    }
    Rigidbody* rbA = owner->GetComponent<Rigidbody>();
    if (!rbA) {
        if (!warned && owner->gameObject()->GetComponents<Rigidbody>().empty())
            Log::Warning(Str("The hinge on \"", owner->name(), "\" has no rigid body to hold"));
        warned = true;
        dirty = false;
        return;
    }
    Rigidbody* rbB = owner->connectedBody();
    if (rbB == rbA) {
        if (!warned) Log::Warning(Str("The hinge on \"", owner->name(), "\" is connected to its own body"));
        warned = true;
        dirty = false;
        return;
    }
    // A connected body that was destroyed leaves the joint idle rather than pinned to the world.
    if (!rbB && wantsBody) {
        dirty = false;
        return;
    }
    Rigidbody::Impl* a = rbA->impl();
    Rigidbody::Impl* b = rbB ? rbB->impl() : nullptr;
    if (a->world != world || !a->inWorld || (b && (b->world != world || !b->inWorld))) return;  // waits

    Transform* ta = owner->transform();
    if (configureAnchor && owner->autoConfigure_) {
        Vector3 w = ta->TransformPoint(owner->anchor_);
        owner->connectedAnchor_ = rbB ? rbB->transform()->InverseTransformPoint(w) : w;
    }
    configureAnchor = false;
    if (!hasBasis) {
        // The current relative orientation becomes the hinge's zero angle.
        basisA = BasisAlong(ToBt(owner->axis_));
        btMatrix3x3 world = btMatrix3x3(ToBt(ta->rotation())) * basisA;
        basisB = rbB ? btMatrix3x3(ToBt(rbB->transform()->rotation())).transpose() * world : world;
        hasBasis = true;
    }
    bodyA = a;
    bodyB = b;
    btTransform fa(basisA), fb(basisB);
    constraint = std::make_unique<FreeSwingingHinge>(
        *a->body, b ? *b->body : btTypedConstraint::getFixedBody(), fa, fb, false);
    UpdateFrames();
    ApplyLimits();
    constraint->setParam(BT_CONSTRAINT_ERP, world->settings().jointErrorReduction, -1);
    collisionDisabled = !owner->enableCollision_;
    world->dynamics()->addConstraint(constraint.get(), collisionDisabled);
    a->joints.push_back(this);
    if (b) b->joints.push_back(this);
    a->Activate();
    if (b) b->Activate();
    dirty = false;
}

void HingeJoint::Impl::UpdateFrames() {
    if (!constraint || !bodyA) return;
    btVector3 pivotA = ToBt(bodyA->scale * owner->anchor_ - bodyA->appliedCom);
    btVector3 pivotB = bodyB ? ToBt(bodyB->scale * owner->connectedAnchor_ - bodyB->appliedCom)
                             : ToBt(owner->connectedAnchor_);
    btTransform fa(basisA, pivotA), fb(basisB, pivotB);
    constraint->setFrames(fa, fb);
}

void HingeJoint::Impl::ApplyLimits() {
    if (!constraint) return;
    if (owner->useLimits_) {
        float lo = std::clamp(owner->limits_.min, -180.f, 180.f) * Deg2Rad;
        float hi = std::clamp(owner->limits_.max, -180.f, 180.f) * Deg2Rad;
        if (hi < lo) std::swap(lo, hi);
        constraint->setLimit(lo, hi);
    } else {
        constraint->setLimit(1.f, -1.f);  // lower above upper: free
    }
    // A limit that was being held lets go now, not at the next test.
    constraint->testLimit(constraint->getRigidBodyA().getCenterOfMassTransform(),
                          constraint->getRigidBodyB().getCenterOfMassTransform());
}

// ---- HingeJoint --------------------------------------------------------------------------------

HingeJoint::HingeJoint() : impl_(std::make_unique<Impl>(this)) {}

HingeJoint::~HingeJoint() {
    if (impl_->world) impl_->world->RemoveJoint(impl_.get());
}

namespace {
void Rebuild(HingeJoint::Impl* j) {
    j->dirty = true;
    if (j->world) j->world->MarkDirty();
}
}  // namespace

void HingeJoint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    impl_->wantsBody = body != nullptr;
    impl_->configureAnchor = autoConfigure_;
    impl_->hasBasis = false;
    impl_->warned = false;
    Rebuild(impl_.get());
}

void HingeJoint::SetAnchor(const Vector3& a) {
    if (!IsFinite(a)) return;
    anchor_ = a;
    if (autoConfigure_) {
        impl_->configureAnchor = true;
        Rebuild(impl_.get());
    } else {
        impl_->UpdateFrames();
    }
}

void HingeJoint::SetAxis(const Vector3& a) {
    if (!IsFinite(a)) return;
    axis_ = a;
    impl_->hasBasis = false;
    Rebuild(impl_.get());
}

void HingeJoint::SetAutoConfigureConnectedAnchor(bool on) {
    if (autoConfigure_ == on) return;
    autoConfigure_ = on;
    if (on) {
        impl_->configureAnchor = true;
        Rebuild(impl_.get());
    }
}

Vector3 HingeJoint::connectedAnchor() const {
    if (autoConfigure_ && impl_->configureAnchor && transform()) {
        // Not made yet: where the anchor sits now.
        Vector3 w = transform()->TransformPoint(anchor_);
        Rigidbody* b = connectedBody();
        return b ? b->transform()->InverseTransformPoint(w) : w;
    }
    return connectedAnchor_;
}

void HingeJoint::SetConnectedAnchor(const Vector3& a) {
    if (!IsFinite(a)) return;
    connectedAnchor_ = a;
    if (!autoConfigure_) impl_->configureAnchor = false;
    impl_->UpdateFrames();
}

void HingeJoint::SetLimits(bool use, const JointLimits& limits) {
    useLimits_ = use;
    limits_ = limits;
    impl_->ApplyLimits();
}

void HingeJoint::SetEnableCollision(bool on) {
    if (enableCollision_ == on) return;
    enableCollision_ = on;
    Rebuild(impl_.get());
}

void HingeJoint::Start() {}

void HingeJoint::OnEnable() {
    if (BulletWorld* w = BulletWorld::Of(this)) w->AddJoint(impl_.get());
}

void HingeJoint::OnDisable() {
    if (impl_->world) impl_->world->RemoveJoint(impl_.get());
}

void HingeJoint::OnDestroy() {
    if (impl_->world) impl_->world->RemoveJoint(impl_.get());
}

}  // namespace td
