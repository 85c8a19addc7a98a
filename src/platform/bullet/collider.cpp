/*
 * Turns the collider components into Bullet shapes and tells the physics world when they change. A
 * setter stores its value and calls ShapeChanged, which marks the shape dirty and, if the collider
 * is in a world, reports it there. BuildShape later reads the component and its world scale and
 * replaces the shape. Enabling a collider registers its Impl with the world; disabling or
 * destroying it takes it out again, so the world's raw pointer does not outlive the Impl.
 */
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/bullet/bullet_world.h"

namespace td {

namespace {
// Ids start at 1 and are not reused, so records keyed by id cannot confuse a new collider with a
// gone one at the same address. The counter has no lock.
uint64_t NextColliderId() {
    static uint64_t next = 1;
    return next++;
}

constexpr float kPi = 3.14159265358979f;
constexpr float kMinSize = 1e-4f;

float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

Collider::Impl::Impl(Collider* c) : owner(c), id(NextColliderId()) {
    tag.kind = ObjectTag::kCollider;
    tag.impl = this;
}

Collider::Impl::~Impl() = default;

// Clamped because the result indexes per-layer tables and bit masks; without a game object it is
// layer 0.
int Collider::Impl::Layer() const {
    GameObject* go = gameObject ? gameObject : owner->gameObject();
    return go ? std::clamp(static_cast<int>(go->layer), 0, kLayerCount - 1) : 0;
}

// Sums changeCount() + 1 from this transform up to, but not including, `stop`. The extra 1 makes
// path length count too: changes of 3 and 0 give 4 + 1 = 5, not 3. The direct parent is returned
// separately, since different paths can have equal sums.
unsigned long Collider::Impl::PathKey(const Transform* stop, const Transform** parentOut) const {
    const Transform* t = owner->transform();
    *parentOut = t ? t->parent() : nullptr;
    unsigned long key = 0;
    // Watched, so a change to any of them tells the step to take the keys again.
    for (; t && t != stop; t = t->parent()) {
        t->Watch();
        key += t->changeCount() + 1;
    }
    return key;
}

void Collider::Impl::BuildShape() {
    Transform* t = owner->transform();
    Vector3 scale = t ? t->lossyScale() : Vector3(1.f);
    builtScale = scale;
    Vector3 s(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z));
    trigger = owner->isTrigger();
    triangles.reset();
    if (auto* box = dynamic_cast<BoxCollider*>(owner)) {
        // Size 2 at scale 3 gives a half extent of 3. The floor keeps a flat box from having zero
        // thickness. With a smallest half extent of 0.05 the margin becomes 0.01 instead of 0.04.
        Vector3 he = glm::max(glm::abs(box->size()) * s * 0.5f, Vector3(kMinSize));
        auto shape_ = std::make_unique<btBoxShape>(ToBt(he));
        // Bullet keeps a box's margin inside its extents; a thin box needs a thinner margin.
        shape_->setMargin(std::min(0.04f, 0.2f * std::min({he.x, he.y, he.z})));
        volume = 8.f * he.x * he.y * he.z;
        shape = std::move(shape_);
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(owner)) {
        // A sphere cannot be stretched, so the largest axis scale sets its radius.
        float r = std::max(std::fabs(sphere->radius()) * std::max({s.x, s.y, s.z}), kMinSize);
        shape = std::make_unique<btSphereShape>(r);
        volume = 4.f / 3.f * kPi * r * r * r;
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(owner)) {
        int axis = std::clamp(capsule->direction(), 0, 2);
        float radialScale = axis == 0 ? MaxAbs(s.y, s.z) : axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
        float r = std::max(std::fabs(capsule->radius()) * radialScale, kMinSize);
        float h = std::fabs(capsule->height()) * s[axis];
        // The collider's height includes both caps, while Bullet wants only the straight part:
        // height 2 with radius 0.5 leaves 1. A height below the diameter leaves 0, which is a
        // sphere.
        float cylinder = std::max(0.f, h - 2.f * r);
        if (axis == 0)
            shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 1)
            shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else
            shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        volume = kPi * r * r * cylinder + 4.f / 3.f * kPi * r * r * r;
    } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(owner)) {
        auto mesh = meshCollider->mesh();
        auto tri = std::make_unique<btTriangleMesh>(true, false);
        if (mesh) {
            const auto& v = mesh->vertices;
            const auto& idx = mesh->indices;
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                // A triangle with an index past the vertices is dropped; the loop bound drops an
                // incomplete last triple. Vertices take the signed scale, so a mirrored mesh stays
                // mirrored.
                if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
                tri->addTriangle(ToBt(v[idx[i]] * scale), ToBt(v[idx[i + 1]] * scale),
                                 ToBt(v[idx[i + 2]] * scale));
            }
        }
        if (tri->getNumTriangles() > 0) {
            // Bullet's mesh shape refers to the triangle data without owning it, so `triangles`
            // must keep it alive while the shape is in use.
            shape = std::make_unique<btBvhTriangleMeshShape>(tri.get(), true);
            triangles = std::move(tri);
        } else {
            shape = std::make_unique<btEmptyShape>();
        }
        volume = 1.f;
    } else {
        shape = std::make_unique<btEmptyShape>();
        volume = 1.f;
    }
    // Leads from a Bullet shape back to its collider.
    shape->setUserPointer(this);
    shapeDirty = false;
}

// ---- Collider ----------------------------------------------------------------------------------

namespace {
// A shape's measure takes finite values only; true when it took this one (the shape is then rebuilt).
template <typename T>
bool SetFinite(T& field, const T& value) {
    // A NaN or infinite value leaves the field as it was, and the caller then skips the rebuild.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return false;
    } else if (!IsFinite(value)) {
        return false;
    }
    field = value;
    return true;
}
}  // namespace

Collider::Collider() : impl_(std::make_unique<Impl>(this)) {}

Collider::~Collider() {
    // Passes false for sendExits, unlike OnDisable and OnDestroy, which use the default of true.
    if (impl_->world) impl_->world->RemoveCollider(impl_.get(), false);
}

void Collider::Awake() {}

void Collider::OnEnable() {
    if (BulletWorld* w = BulletWorld::Of(this)) w->AddCollider(impl_.get());
}

void Collider::OnDisable() {
    if (impl_->world) impl_->world->RemoveCollider(impl_.get());
}

void Collider::OnDestroy() {
    if (impl_->world) impl_->world->RemoveCollider(impl_.get());
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& c) {
    if (SetFinite(center_, c)) ShapeChanged();
}

void Collider::SetMaterial(const PhysicMaterial& m) {
    material_.friction = std::max(0.f, m.friction);
    material_.bounciness = std::clamp(m.bounciness, 0.f, 1.f);
    ShapeChanged();
}

void Collider::ShapeChanged() {
    // Marked first, so the world finds the shape dirty when it handles the change.
    impl_->shapeDirty = true;
    if (impl_->world) impl_->world->ColliderChanged(impl_.get());
}

Rigidbody* Collider::attachedRigidbody() const {
    if (impl_->world) {
        // Pending attachments are settled first, so the answer reflects recent changes. Outside a
        // world the hierarchy is searched instead.
        impl_->world->Flush();
        return impl_->body ? impl_->body->owner : nullptr;
    }
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    Bounds b;
    Transform* t = transform();
    if (!t) return b;
    if (impl_->shapeDirty || !impl_->shape || impl_->builtScale != t->lossyScale()) {
        if (impl_->world) impl_->world->Flush();
        // Covers a collider that no world has built a shape for, such as one never enabled.
        if (impl_->shapeDirty || !impl_->shape) impl_->BuildShape();
    }
    if (impl_->shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) {
        b.center = t->position();
        return b;
    }
    // Uses the transform's current pose, so a move shows here before the next step mirrors it.
    btTransform pose(ToBt(t->rotation()), ToBt(t->TransformPoint(center_)));
    btVector3 mn, mx;
    impl_->shape->getAabb(pose, mn, mx);
    b.center = ToGlm((mn + mx) * 0.5f);
    b.extents = ToGlm((mx - mn) * 0.5f);
    return b;
}

void BoxCollider::SetSize(const Vector3& s) {
    if (SetFinite(size_, s)) ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
    if (SetFinite(radius_, r)) ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
    if (SetFinite(radius_, r)) ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    if (SetFinite(height_, h)) ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

}  // namespace td
