#include "platform/bullet/bullet_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace td {

namespace {

// Friction and bounciness of two touching colliders combine as their average.
btScalar CombineAverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar CombineAverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

// Children of a compound carry their own layers and ignore lists, which the broad phase (one entry per
// body) cannot see: the compound algorithms ask here for each child pair.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* c0 = static_cast<Collider::Impl*>(s0->getUserPointer());
    auto* c1 = static_cast<Collider::Impl*>(s1->getUserPointer());
    if (!c0 || !c1 || !c0->world || c0->world != c1->world) return true;
    if (c0->trigger || c1->trigger) return true;
    if (!c0->world->LayersCollide(c0->layer, c1->layer)) return false;
    return !c0->world->ColliderPairIgnored(c0->id, c1->id);
}

bool SameFilter(const ObjectTag& a, const ObjectTag& b) {
    return a.layerBits == b.layerBits && a.collideMask == b.collideMask && a.bodyKey == b.bodyKey &&
           a.dynamic == b.dynamic && a.trigger == b.trigger && a.empty == b.empty && a.single == b.single;
}

class LayerFilter : public btOverlapFilterCallback {
  public:
    explicit LayerFilter(const BulletWorld* world) : world_(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = BulletWorld::TagOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = BulletWorld::TagOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        if (a->empty || b->empty) return false;
        if ((a->layerBits & b->collideMask) == 0 || (b->layerBits & a->collideMask) == 0) return false;
        if (a->bodyKey && a->bodyKey == b->bodyKey) return false;  // a body and its own triggers
        if (!a->bodyKey && !b->bodyKey) return false;              // static against static
        // Solid against solid needs a body the solver moves; triggers report kinematic bodies too.
        if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false;
        if (a->single && b->single && world_->ColliderPairIgnored(a->single, b->single)) return false;
        return true;
    }

  private:
    const BulletWorld* world_;
};

// Bullet's continuous collision, which no body of the game asks for: each substep predicts every body's
// pose once to find fast movers to sweep, once more to stretch every moving bound over the substep's
// motion, and sweeps nothing. While no body is set to continuous collision both go: bounds cover the
// body where it is, which with the contact margin still pairs everything within reach of a contact.
class DynamicsWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  protected:
    bool AnySweeps() const {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() > 0.f) return true;
        return false;
    }
    void predictUnconstraintMotion(btScalar timeStep) override {
        sweeps_ = AnySweeps();
        getDispatchInfo().m_useContinuous = sweeps_;
        if (sweeps_) {
            btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (!m_nonStaticRigidBodies[i]->isStaticOrKinematicObject())
                m_nonStaticRigidBodies[i]->applyDamping(timeStep);
    }
    void createPredictiveContacts(btScalar timeStep) override {
        if (sweeps_) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }

  private:
    bool sweeps_ = true;
};

// Bullet's solver pass with one loop left out: on every iteration it looks up both bodies of every joint
// to call the joint's old-style solve, which does nothing for joints that solve as rows (the world
// holds only hinges, which do). The rows are solved as Bullet solves them, in the same order.
class Solver : public btSequentialImpulseConstraintSolver {
  protected:
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override {
        if (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS))
            return btSequentialImpulseConstraintSolver::solveSingleIteration(
                iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
                debugDrawer);
        btScalar residual = 0.f;
        auto solve = [&](btSingleConstraintRowSolver row, btSolverConstraint& c) {
            const btScalar r =
                row(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
            residual = btMax(residual, r * r);
        };
        for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
            btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]];
            if (iteration < c.m_overrideNumSolverIterations) solve(m_resolveSingleConstraintRowGeneric, c);
        }
        if (iteration >= info.m_numIterations) return residual;
        for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j)
            solve(m_resolveSingleConstraintRowLowerLimit,
                  m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]]);
        for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
            btSolverConstraint& c =
                m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
            const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (total > btScalar(0)) {
                c.m_lowerLimit = -(c.m_friction * total);
                c.m_upperLimit = c.m_friction * total;
                solve(m_resolveSingleConstraintRowGeneric, c);
            }
        }
        for (int j = 0; j < m_tmpSolverContactRollingFrictionConstraintPool.size(); ++j) {
            btSolverConstraint& c = m_tmpSolverContactRollingFrictionConstraintPool[j];
            const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (total > btScalar(0)) {
                const btScalar magnitude = btMin(c.m_friction * total, c.m_friction);
                c.m_lowerLimit = -magnitude;
                c.m_upperLimit = magnitude;
                solve(m_resolveSingleConstraintRowGeneric, c);
            }
        }
        return residual;
    }
};

std::array<std::string, kLayerCount>& LastLayerNames() {
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[kObstacleLayer] = "Obstacle";
        n[kGroundLayer] = "Ground";
        return n;
    }();
    return names;
}

bool IsIdentity(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    btQuaternion q = t.getRotation();
    return o.length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.f) < 1e-7f;
}

// Insertion sort, linear on a list that is nearly sorted; a list far from sorted goes to std::sort.
template <typename T>
void SortNearlySorted(std::vector<T>& v) {
    size_t moves = 0;
    const size_t budget = 4 * v.size() + 16;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!(v[i] < v[i - 1])) continue;
        T x = std::move(v[i]);
        size_t j = i;
        do {
            v[j] = std::move(v[j - 1]);
            --j;
            ++moves;
        } while (j > 0 && x < v[j - 1]);
        v[j] = std::move(x);
        if (moves > budget) {
            std::sort(v.begin(), v.end());
            return;
        }
    }
}

template <typename T>
void EraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

// The component versions of a side of a contact: the collider's object and its body's.
Collider::Impl::SideKey KeyOf(const GameObject* own, const GameObject* body) {
    if (body == own) body = nullptr;
    return {own->componentVersion(), body ? body->componentVersion() : 0, body};
}

// Whether anything on the collider's object, or on `body` (the object of its body), may hear a contact.
// Asked for every touching pair each step, so the answer is kept until a component comes or goes.
bool SideHears(Collider::Impl* c, GameObject* own, GameObject* body) {
    if (body == own) body = nullptr;
    const uint64_t all = GameObject::componentVersions();
    if (c->hearsAll == all && c->hearsKey.bodyObject == body) return c->hears;
    c->hearsAll = all;
    const Collider::Impl::SideKey key = KeyOf(own, body);
    if (c->hearsKey == key) return c->hears;
    c->hearsKey = key;
    c->hears = false;
    for (GameObject* go : {own, body}) {
        if (!go) continue;
        for (const auto& component : go->components())
            if (component->HearsContacts()) c->hears = true;
    }
    return c->hears;
}

bool SideHears(Collider::Impl* c) {
    return SideHears(c, c->gameObject, c->body ? c->body->gameObject : nullptr);
}

}  // namespace

// Tells the world before a manifold goes or is emptied, so that pairs still to be delivered can read
// their points from it first.
class BulletWorld::Dispatcher : public btCollisionDispatcher {
  public:
    Dispatcher(btCollisionConfiguration* config, BulletWorld* world)
        : btCollisionDispatcher(config), world_(world) {}
    void Forget() { world_ = nullptr; }
    void releaseManifold(btPersistentManifold* manifold) override {
        if (world_) world_->KeepContacts();
        btCollisionDispatcher::releaseManifold(manifold);
    }
    void clearManifold(btPersistentManifold* manifold) override {
        if (world_) world_->KeepContacts();
        btCollisionDispatcher::clearManifold(manifold);
    }

  private:
    BulletWorld* world_;
};

const std::array<std::string, kLayerCount>& DefaultLayerNames() {
    return LastLayerNames();
}

BulletWorld::BulletWorld(const PhysicsSettings& settings) : settings_(settings) {
    settings_.substeps = std::clamp(settings_.substeps, 1, 16);
    settings_.solverIterations = std::clamp(settings_.solverIterations, 1, 200);
    if (!(settings_.jointErrorReduction > 0.f && settings_.jointErrorReduction <= 1.f))
        settings_.jointErrorReduction = PhysicsSettings().jointErrorReduction;
    if (!IsFinite(settings_.gravity)) settings_.gravity = Vector3(0.f, -9.81f, 0.f);
    // The matrix is symmetric: a pair collides only when both rows say so.
    for (int a = 0; a < kLayerCount; ++a)
        for (int b = 0; b < kLayerCount; ++b)
            if (!((settings_.collisionMatrix[a] >> b) & 1u) || !((settings_.collisionMatrix[b] >> a) & 1u)) {
                settings_.collisionMatrix[a] &= ~(1u << b);
                settings_.collisionMatrix[b] &= ~(1u << a);
            }
    bool anyName = false;
    for (auto& n : settings_.layerNames)
        anyName |= !n.empty();
    if (anyName)
        LastLayerNames() = settings_.layerNames;
    else
        settings_.layerNames = LastLayerNames();

    substepTime_ = Time::kFixedDeltaTime / static_cast<float>(settings_.substeps);
    // Bullet's default pools (4096 manifolds and algorithms) are written through when made: 4.4 MB
    // resident for a match that keeps a few hundred contacts. Past the pool Bullet allocates as it goes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<Dispatcher>(config_.get(), this);
    // Links, balls and car noses are spheres resting on box ground and obstacles: the closed-form
    // sphere-box test finds the same contact as the general convex one at a fraction of its cost.
    sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_->m_swapped = true;
    dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
    dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<Solver>();
    dynamics_ =
        std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dynamics_->setGravity(ToBt(settings_.gravity));
    dynamics_->getSolverInfo().m_numIterations = settings_.solverIterations;
    // Sleeping and static objects keep their bounds; moved ones are updated where they move.
    dynamics_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<LayerFilter>(this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
    gCalculateCombinedFrictionCallback = CombineAverageFriction;
    gCalculateCombinedRestitutionCallback = CombineAverageRestitution;
    gCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
}

BulletWorld::~BulletWorld() {
    dispatcher_->Forget();  // nothing is delivered any more
    // Components may outlive the world (a scene that swaps its physics): they forget it here.
    for (HingeJoint::Impl* j : joints_) {
        j->Drop();
        j->world = nullptr;
    }
    for (Collider::Impl* c : colliders_) {
        if (c->objectInWorld) dynamics_->removeCollisionObject(c->object.get());
        c->objectInWorld = false;
        c->object.reset();
        c->body = nullptr;
        c->world = nullptr;
    }
    for (Rigidbody::Impl* b : bodies_) {
        if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
        b->inWorld = false;
        b->colliders.clear();
        b->solid.clear();
        b->triggers.clear();
        b->joints.clear();
        b->body->setCollisionShape(&b->emptyShape);
        b->rootShape = &b->emptyShape;
        if (b->compound)
            while (b->compound->getNumChildShapes() > 0)
                b->compound->removeChildShapeByIndex(0);
        b->world = nullptr;
    }
}

BulletWorld* BulletWorld::Of(const Component* c) {
    if (!c || !c->gameObject() || !c->scene()) return nullptr;
    return dynamic_cast<BulletWorld*>(c->scene()->physics());
}

BulletWorld* BulletWorld::Active() {
    Scene* s = Scene::Active();
    return s ? dynamic_cast<BulletWorld*>(s->physics()) : nullptr;
}

const ObjectTag* BulletWorld::TagOf(const btCollisionObject* object) {
    return object ? static_cast<const ObjectTag*>(object->getUserPointer()) : nullptr;
}

Collider::Impl* BulletWorld::ColliderAt(const btCollisionObject* object, int index) {
    const ObjectTag* tag = TagOf(object);
    if (!tag) return nullptr;
    if (tag->kind == ObjectTag::kCollider) return static_cast<Collider::Impl*>(tag->impl);
    auto* b = static_cast<Rigidbody::Impl*>(tag->impl);
    if (b->solid.empty()) return nullptr;
    if (b->solid.size() == 1 || index < 0 || index >= static_cast<int>(b->solid.size())) return b->solid[0];
    return b->solid[static_cast<size_t>(index)];
}

// ---- registration ------------------------------------------------------------------------------

void BulletWorld::AddBody(Rigidbody::Impl* b) {
    if (b->world) return;
    b->world = this;
    bodies_.push_back(b);
    Transform* t = b->owner->transform();
    b->transform = t;
    b->gameObject = b->owner->gameObject();
    b->appliedCom = b->owner->centerOfMass();
    btTransform pose = b->BodyPoseFor(t->position(), t->rotation());
    b->body->setWorldTransform(pose);
    b->body->setInterpolationWorldTransform(pose);
    b->syncedChange = t->changeCount();
    b->scale = t->lossyScale();
    b->shapeDirty = true;
    b->body->setSleepingThresholds(settings_.sleepLinearVelocity, settings_.sleepAngularVelocity);
    b->UpdateDamping();
    // Joints on this object or hanging on this body can be made now.
    for (HingeJoint::Impl* j : joints_)
        if (j->owner->gameObject() == b->owner->gameObject() || j->owner->connectedBody() == b->owner)
            j->dirty = true;
    attachmentsDirty_ = structureDirty_ = true;
}

void BulletWorld::RemoveBody(Rigidbody::Impl* b, bool sendExits) {
    if (b->world != this) return;
    std::vector<uint64_t> ids;
    for (Collider::Impl* c : b->colliders)
        ids.push_back(c->id);
    DropJointsOf(b);
    RemoveBodyFromBullet(b);
    std::vector<Collider::Impl*> attached = b->colliders;
    for (Collider::Impl* c : attached)
        Detach(c);
    EraseValue(bodies_, b);
    EraseValue(triggerBodies_, b);
    b->world = nullptr;
    attachmentsDirty_ = structureDirty_ = true;
    if (sendExits) {
        ExitPairsOf(ids);
        return;
    }
    for (PairState& s : pairs_)
        if (s.Involves(ids)) s.ended = true;
}

void BulletWorld::AddCollider(Collider::Impl* c) {
    if (c->world) return;
    c->world = this;
    c->gameObject = c->owner->gameObject();
    c->layer = c->Layer();
    c->shapeDirty = true;
    c->dormant = false;
    colliders_.push_back(c);
    attachmentsDirty_ = structureDirty_ = true;
}

void BulletWorld::RemoveCollider(Collider::Impl* c, bool sendExits) {
    if (c->world != this) return;
    Detach(c);
    EraseValue(colliders_, c);
    c->world = nullptr;
    c->dormant = false;
    // Ignoring a pair lasts while both colliders stay in the world.
    for (auto it = ignoredPairs_.begin(); it != ignoredPairs_.end();)
        it = (it->first == c->id || it->second == c->id) ? ignoredPairs_.erase(it) : std::next(it);
    if (sendExits) {
        ExitPairsOf({c->id});
    } else {
        for (PairState& s : pairs_)
            if (s.key.a == c->id || s.key.b == c->id) s.ended = true;
    }
}

void BulletWorld::AddJoint(HingeJoint::Impl* j) {
    if (j->world) return;
    j->world = this;
    j->dirty = true;
    joints_.push_back(j);
    structureDirty_ = true;
}

void BulletWorld::RemoveJoint(HingeJoint::Impl* j) {
    if (j->world != this) return;
    j->Drop();
    EraseValue(joints_, j);
    j->world = nullptr;
}

void BulletWorld::ColliderChanged(Collider::Impl* c) {
    c->shapeDirty = true;
    if (c->body) c->body->shapeDirty = true;
    structureDirty_ = true;
}

void BulletWorld::BodyChanged(Rigidbody::Impl* b) {
    b->shapeDirty = true;
    structureDirty_ = true;
}

void BulletWorld::DropJointsOf(Rigidbody::Impl* b) {
    std::vector<HingeJoint::Impl*> js = b->joints;
    for (HingeJoint::Impl* j : js) {
        j->Drop();
        j->dirty = true;
    }
    b->joints.clear();
}

// ---- structure ---------------------------------------------------------------------------------

Rigidbody::Impl* BulletWorld::FindBody(Collider::Impl* c, bool* dormant) const {
    *dormant = false;
    if (dynamic_cast<MeshCollider*>(c->owner)) {  // meshes are static ground
        if (!c->warned && c->owner->gameObject()->GetComponentInParent<Rigidbody>()) {
            Log::Warning(Str("The mesh collider on \"", c->owner->name(),
                             "\" stays static; it does not move with the body above it"));
            c->warned = true;
        }
        return nullptr;
    }
    for (Transform* t = c->owner->transform(); t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>()) {
            if (rb->impl()->world == this) return rb->impl();
            *dormant = true;
            return nullptr;
        }
    }
    return nullptr;
}

void BulletWorld::ResolveAttachments() {
    attachmentsDirty_ = false;
    for (Collider::Impl* c : colliders_) {
        bool dormant = false;
        Rigidbody::Impl* b = FindBody(c, &dormant);
        if (b == c->body && dormant == c->dormant && (b || dormant || c->object)) continue;
        Detach(c);
        c->dormant = dormant;
        c->shapeDirty = true;
        if (b) Attach(c, b);
    }
}

void BulletWorld::Attach(Collider::Impl* c, Rigidbody::Impl* b) {
    c->body = b;
    auto pos =
        std::lower_bound(b->colliders.begin(), b->colliders.end(), c,
                         [](const Collider::Impl* x, const Collider::Impl* y) { return x->id < y->id; });
    b->colliders.insert(pos, c);
    b->shapeDirty = true;
    structureDirty_ = true;
}

void BulletWorld::Detach(Collider::Impl* c) {
    if (c->objectInWorld) RemoveOwnObject(c);
    c->object.reset();
    if (Rigidbody::Impl* b = c->body) {
        EraseValue(b->colliders, c);
        EraseValue(b->solid, c);
        EraseValue(b->triggers, c);
        // The body must not keep a shape that is about to go.
        if (b->rootShape == c->shape.get() && c->shape) {
            b->body->setCollisionShape(&b->emptyShape);
            b->rootShape = &b->emptyShape;
            b->rootType = EMPTY_SHAPE_PROXYTYPE;
            if (b->inWorld && b->body->getBroadphaseHandle())
                dynamics_->getPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(),
                                                               dispatcher_.get());
        } else if (b->compound && c->shape) {
            b->compound->removeChildShape(c->shape.get());
        }
        b->shapeDirty = true;
        structureDirty_ = true;
        c->body = nullptr;
    }
}

void BulletWorld::RefreshTag(Rigidbody::Impl* b) {
    ObjectTag& t = b->tag;
    t.layerBits = 0;
    t.collideMask = 0;
    for (Collider::Impl* c : b->solid) {
        t.layerBits |= 1u << c->layer;
        t.collideMask |= LayerRow(c->layer);
    }
    t.bodyKey = b;
    t.dynamic = !b->owner->isKinematic();
    t.trigger = false;
    t.empty = b->solid.empty();
    t.single = b->solid.size() == 1 ? b->solid[0]->id : 0;
}

void BulletWorld::RefreshTag(Collider::Impl* c) {
    ObjectTag& t = c->tag;
    t.layerBits = 1u << c->layer;
    t.collideMask = LayerRow(c->layer);
    t.bodyKey = c->body;
    t.dynamic = false;
    t.trigger = c->trigger;
    t.empty = !c->shape || c->shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE;
    t.single = c->id;
}

void BulletWorld::Refilter(btCollisionObject* object) {
    staticTreeDirty_ = true;
    if (btRigidBody* rb = btRigidBody::upcast(object)) {
        dynamics_->removeRigidBody(rb);
        dynamics_->addRigidBody(rb);
        if (const ObjectTag* t = TagOf(rb)) static_cast<Rigidbody::Impl*>(t->impl)->UpdateFlags();
    } else {
        dynamics_->removeCollisionObject(object);
        dynamics_->addCollisionObject(object);
    }
}

void BulletWorld::AddBodyToBullet(Rigidbody::Impl* b) {
    if (b->inWorld) return;
    dynamics_->addRigidBody(b->body.get());
    b->inWorld = true;
    b->UpdateFlags();
}

void BulletWorld::RemoveBodyFromBullet(Rigidbody::Impl* b) {
    for (Collider::Impl* c : b->triggers)
        if (c->objectInWorld) RemoveOwnObject(c);
    if (!b->inWorld) return;
    dynamics_->removeRigidBody(b->body.get());
    b->inWorld = false;
}

void BulletWorld::AddOwnObject(Collider::Impl* c) {
    if (c->objectInWorld || !c->object) return;
    dynamics_->addCollisionObject(c->object.get());
    c->objectInWorld = true;
    staticTreeDirty_ = true;
}

void BulletWorld::RemoveOwnObject(Collider::Impl* c) {
    if (!c->objectInWorld) return;
    dynamics_->removeCollisionObject(c->object.get());
    c->objectInWorld = false;
    staticTreeDirty_ = true;
}

void BulletWorld::RebuildBody(Rigidbody::Impl* b) {
    Transform* t = b->owner->transform();
    // The object's pose under the centre of mass the body had; the new frame keeps the object still.
    Vector3 objPos;
    Quaternion objRot;
    b->ObjectPose(&objPos, &objRot);
    b->appliedCom = b->owner->centerOfMass();
    b->scale = t->lossyScale();
    if (b->compound)
        while (b->compound->getNumChildShapes() > 0)
            b->compound->removeChildShapeByIndex(b->compound->getNumChildShapes() - 1);
    b->solid.clear();
    b->triggers.clear();
    Quaternion inv = glm::inverse(t->rotation());
    Vector3 origin = t->position();
    for (Collider::Impl* c : b->colliders) {
        Transform* ct = c->owner->transform();
        c->layer = c->Layer();
        if (c->shapeDirty || !c->shape || c->builtScale != ct->lossyScale()) c->BuildShape();
        Vector3 local = inv * (ct->TransformPoint(c->owner->center()) - origin);
        Quaternion rot = glm::normalize(inv * ct->rotation());
        c->localToBody = btTransform(ToBt(rot), ToBt(local - b->appliedCom));
        c->pathKey = c->PathKey(t, &c->pathParent);
        if (c->trigger) {
            b->triggers.push_back(c);
        } else {
            if (c->objectInWorld) RemoveOwnObject(c);
            c->object.reset();
            b->solid.push_back(c);
        }
    }
    btCollisionShape* root = &b->emptyShape;
    if (b->solid.size() == 1 && IsIdentity(b->solid[0]->localToBody)) {
        root = b->solid[0]->shape.get();
    } else if (!b->solid.empty()) {
        if (!b->compound)
            b->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->solid.size()));
        for (Collider::Impl* c : b->solid)
            b->compound->addChildShape(c->localToBody, c->shape.get());
        root = b->compound.get();
    }
    if (root != b->rootShape) {
        int oldType = b->rootType;  // the old shape may be gone already
        b->body->setCollisionShape(root);
        b->rootShape = root;
        b->rootType = root->getShapeType();
        // Cached pair algorithms depend on the shape types.
        if (b->inWorld && oldType != root->getShapeType() && b->body->getBroadphaseHandle())
            dynamics_->getPairCache()->cleanProxyFromPairs(b->body->getBroadphaseHandle(), dispatcher_.get());
    }
    ObjectTag old = b->tag;
    RefreshTag(b);
    b->UpdateMass();
    if (!b->solid.empty()) {
        PhysicMaterial m = b->solid[0]->owner->material();
        b->body->setFriction(m.friction);
        b->body->setRestitution(m.bounciness);
    }
    btTransform pose = b->BodyPoseFor(objPos, objRot);
    b->body->setWorldTransform(pose);
    b->body->setInterpolationWorldTransform(pose);
    if (!b->inWorld) {
        AddBodyToBullet(b);
    } else if (!SameFilter(old, b->tag)) {
        Refilter(b->body.get());
    } else {
        // A compound's pair algorithms notice its new children by themselves.
        dynamics_->updateSingleAabb(b->body.get());
    }
    for (Collider::Impl* c : b->triggers) {
        ObjectTag oldTag = c->tag;
        if (!c->object) {
            c->object = std::make_unique<btCollisionObject>();
            c->object->setUserPointer(&c->tag);
        }
        c->object->setCollisionShape(c->shape.get());
        c->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c->object->forceActivationState(DISABLE_DEACTIVATION);
        c->object->setWorldTransform(pose * c->localToBody);
        RefreshTag(c);
        if (!c->objectInWorld)
            AddOwnObject(c);
        else if (!SameFilter(oldTag, c->tag))
            Refilter(c->object.get());
        else
            dynamics_->updateSingleAabb(c->object.get());
    }
    for (Collider::Impl* c : b->colliders)
        c->shapeDirty = false;
    b->shapeDirty = false;
    for (HingeJoint::Impl* j : b->joints)
        j->UpdateFrames();
    b->Activate();
}

void BulletWorld::UpdateStaticPose(Collider::Impl* c) {
    Transform* ct = c->owner->transform();
    c->pathKey = c->PathKey(nullptr, &c->pathParent);
    if (!c->object) return;
    c->object->setWorldTransform(
        btTransform(ToBt(ct->rotation()), ToBt(ct->TransformPoint(c->owner->center()))));
    if (c->objectInWorld) dynamics_->updateSingleAabb(c->object.get());
    staticTreeDirty_ = true;
}

void BulletWorld::RebuildStatic(Collider::Impl* c) {
    Transform* ct = c->owner->transform();
    c->layer = c->Layer();
    int oldType = c->shape ? c->shape->getShapeType() : -1;
    if (c->shapeDirty || !c->shape || c->builtScale != ct->lossyScale()) c->BuildShape();
    bool fresh = !c->object;
    if (fresh) {
        c->object = std::make_unique<btCollisionObject>();
        c->object->setUserPointer(&c->tag);
    }
    c->object->setCollisionShape(c->shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c->object->setCollisionFlags(flags);
    // Static triggers stay awake so that sleeping bodies are still tested against them.
    c->object->forceActivationState(c->trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    PhysicMaterial m = c->owner->material();
    c->object->setFriction(m.friction);
    c->object->setRestitution(m.bounciness);
    ObjectTag old = c->tag;
    RefreshTag(c);
    UpdateStaticPose(c);
    if (!c->objectInWorld) {
        AddOwnObject(c);
    } else if (!SameFilter(old, c->tag) || oldType != c->shape->getShapeType()) {
        Refilter(c->object.get());
    }
    c->shapeDirty = false;
}

void BulletWorld::PrepareQuery() {
    Flush();
    if (aabbsStale_) {
        dynamics_->updateAabbs();
        aabbsStale_ = false;
    }
}

void BulletWorld::Flush() {
    if (!structureDirty_) return;
    structureDirty_ = false;
    pathsUnchecked_ = true;  // keys were taken again, relative to bodies that may have changed
    if (attachmentsDirty_) ResolveAttachments();
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->shapeDirty) RebuildBody(bodies_[i]);
    for (Collider::Impl* c : colliders_)
        if (!c->body && !c->dormant && (c->shapeDirty || !c->object)) RebuildStatic(c);
    // A joint whose bodies are not both in the world waits; it is tried again when a body joins.
    for (HingeJoint::Impl* j : joints_)
        if (j->dirty) j->Build();
    // The static tree itself is marked stale by whatever adds, moves or filters again an object of its
    // own; a change to bodies alone (a car growing, a link added) leaves it as it is.
    UpdateMovingLayers();
    // Bodies get their triggers here only (a detached trigger merely leaves a list empty).
    triggerBodies_.clear();
    for (Rigidbody::Impl* b : bodies_)
        if (!b->triggers.empty()) triggerBodies_.push_back(b);
}

void BulletWorld::UpdateMovingLayers() {
    movingLayers_ = 0;
    for (const Collider::Impl* c : colliders_)
        if (c->body) movingLayers_ |= 1u << c->layer;
}

void BulletWorld::SyncPaths() {
    for (Collider::Impl* c : colliders_) {
        if (c->dormant) continue;
        if (c->body) {
            Transform* bt = c->body->transform;
            if (c->gameObject->transform() == bt) continue;
            const Transform* parent = nullptr;
            unsigned long key = c->PathKey(bt, &parent);
            if (key != c->pathKey || parent != c->pathParent) {
                // Moved within its body; moved out of it, or under another body, it is attached again.
                if (parent != c->pathParent || !c->owner->transform()->IsChildOf(bt))
                    attachmentsDirty_ = true;
                ColliderChanged(c);
            }
        } else if (c->object) {
            const Transform* parent = nullptr;
            unsigned long key = c->PathKey(nullptr, &parent);
            if (key != c->pathKey || parent != c->pathParent) {
                attachmentsDirty_ = true;  // it may have been put under a body
                if (c->builtScale != c->owner->transform()->lossyScale())
                    ColliderChanged(c);
                else
                    UpdateStaticPose(c);
                structureDirty_ = true;
            }
        }
    }
}

void BulletWorld::SyncBodies() {
    // Layers and places in the hierarchy seldom change (a car set up, a link added): the colliders are
    // looked at again only after some layer or some transform on a collider's path changed, or the
    // structure did.
    if (layersSeen_ != ObjectLayer::changes()) {
        layersSeen_ = ObjectLayer::changes();
        for (Collider::Impl* c : colliders_) {
            int layer = c->Layer();
            if (layer != c->layer) {
                c->layer = layer;
                ColliderChanged(c);
            }
        }
    }
    if (pathsUnchecked_ || pathsSeen_ != Transform::watchedChanges()) {
        pathsUnchecked_ = false;
        SyncPaths();
        pathsSeen_ = Transform::watchedChanges();
    }
    // A body's scale is taken when it is built; a new centre of mass rebuilds it by itself.
    if (scalesSeen_ != Transform::scaleChanges()) {
        scalesSeen_ = Transform::scaleChanges();
        for (Rigidbody::Impl* b : bodies_) {
            Transform* t = b->transform;
            if (t->lossyScale() != b->scale || b->owner->centerOfMass() != b->appliedCom) BodyChanged(b);
        }
    }
    Flush();
    for (Rigidbody::Impl* b : bodies_) {
        Transform* t = b->transform;
        if (t->changeCount() == b->syncedChange) continue;
        b->syncedChange = t->changeCount();
        if (!IsFinite(t->position()) || !IsFinite(t->rotation())) {
            Log::Warning(
                Str("\"", b->owner->name(), "\" was moved to a position that is not a number; ignored"));
            continue;
        }
        // Game code moved the object: the body jumps there, keeping its velocity.
        btTransform pose = b->BodyPoseFor(t->position(), t->rotation());
        b->body->setWorldTransform(pose);
        b->body->setInterpolationWorldTransform(pose);
        b->syncedChange = t->changeCount();
        if (b->inWorld) {
            b->Activate();
            dynamics_->updateSingleAabb(b->body.get());
        }
    }
}

void BulletWorld::SyncTransforms() {
    SyncBodies();
    UpdateTriggerPoses();
    for (Rigidbody::Impl* b : triggerBodies_)
        for (Collider::Impl* c : b->triggers)
            if (c->objectInWorld) dynamics_->updateSingleAabb(c->object.get());
}

void BulletWorld::UpdateTriggerPoses() {
    for (Rigidbody::Impl* b : triggerBodies_) {
        // A sleeping body has not moved: its triggers are where they were (a move wakes it).
        if (b->triggers.empty() || !b->inWorld || !b->body->isActive()) continue;
        const btTransform& pose = b->body->getWorldTransform();
        for (Collider::Impl* c : b->triggers)
            if (c->object) c->object->setWorldTransform(pose * c->localToBody);
    }
}

// ---- stepping ----------------------------------------------------------------------------------

void BulletWorld::Step(float dt) {
    if (dt <= 0.f) return;
    contactsPending_ = false;  // the last step's events are out; its manifolds change from here on
    SyncBodies();
    aabbsStale_ = false;  // the step's first substep brings every moving bound up
    impulses_.clear();
    impulseIndexBuilt_ = false;
    impulseMisses_ = 0;
    const int n = settings_.substeps;
    const float h = dt / static_cast<float>(n);
    for (Rigidbody::Impl* b : bodies_) {
        b->preVelocity = b->body->getLinearVelocity();
        b->preAngularVelocity = b->body->getAngularVelocity();
        if (b->hasMovePosition || b->hasMoveRotation) b->moveStart = b->body->getWorldTransform();
    }
    for (int k = 0; k < n; ++k) {
        for (Rigidbody::Impl* b : bodies_) {
            if (!b->inWorld) continue;
            if (!b->owner->isKinematic()) {
                if (!b->stepForce.fuzzyZero()) b->body->applyCentralForce(b->stepForce);
                if (!b->stepTorque.fuzzyZero()) b->body->applyTorque(b->stepTorque);
            } else if (b->hasMovePosition || b->hasMoveRotation) {
                // Kinematic moves are spread over the substeps, so contacts see a steady velocity.
                Vector3 startPos =
                    ToGlm(b->moveStart.getOrigin()) - ToGlm(b->moveStart.getRotation()) * b->appliedCom;
                Quaternion startRot = ToGlm(b->moveStart.getRotation());
                Vector3 targetPos = b->hasMovePosition ? b->movePosition : startPos;
                Quaternion targetRot = b->hasMoveRotation ? b->moveRotation : startRot;
                float f = static_cast<float>(k + 1) / static_cast<float>(n);
                b->body->setWorldTransform(
                    b->BodyPoseFor(Lerp(startPos, targetPos, f), Slerp(startRot, targetRot, f)));
            }
        }
        UpdateTriggerPoses();
        const auto start = std::chrono::steady_clock::now();
        dynamics_->stepSimulation(h, 0, h);
        bulletSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (k + 1 < n) AccumulateImpulses();
    }
    staticBoundsChecked_ = false;
    for (Rigidbody::Impl* b : bodies_) {
        b->stepForce.setZero();
        b->stepTorque.setZero();
        b->hasMovePosition = b->hasMoveRotation = false;
    }
    WriteBack();
    UpdateTriggerPoses();
    // Bounds lag the last substep's motion; the first query before the next step brings them up.
    aabbsStale_ = true;
    CollectContacts();
}

void BulletWorld::WriteBack() {
    for (Rigidbody::Impl* b : bodies_) {
        if (!b->inWorld || !b->body->isActive()) continue;
        Vector3 p;
        Quaternion q;
        b->ObjectPose(&p, &q);
        Transform* t = b->transform;
        if (!IsFinite(p) || !IsFinite(q) || !IsFinite(ToGlm(b->body->getLinearVelocity())) ||
            !IsFinite(ToGlm(b->body->getAngularVelocity()))) {
            // Never let a broken solve reach game code: put the body back where it was, at rest.
            Log::Warning(Str("The body of \"", b->owner->name(), "\" went out of bounds and was put back"));
            btTransform pose = b->BodyPoseFor(t->position(), t->rotation());
            b->body->setWorldTransform(pose);
            b->body->setInterpolationWorldTransform(pose);
            b->body->setLinearVelocity(btVector3(0, 0, 0));
            b->body->setAngularVelocity(btVector3(0, 0, 0));
            b->body->clearForces();
            continue;
        }
        t->SetPoseFromBackend(p, q);
        b->syncedChange = t->changeCount();
    }
}

void BulletWorld::AccumulateImpulses() {
    nextImpulses_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        btVector3 sum = ImpulseBefore(i, m);
        btVector3 now(0, 0, 0);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            now += pt.m_normalWorldOnB * pt.m_appliedImpulse;
        }
        if (!now.fuzzyZero()) sum += now;
        nextImpulses_.push_back({m, m->getBody0(), m->getBody1(), sum});
    }
    impulses_.swap(nextImpulses_);
    impulseIndexBuilt_ = false;
    impulseMisses_ = 0;
}

btVector3 BulletWorld::ImpulseBefore(int index, const btPersistentManifold* m) const {
    auto same = [m](const ManifoldImpulse& e) {
        return e.manifold == m && e.body0 == m->getBody0() && e.body1 == m->getBody1();
    };
    if (impulses_.empty()) return btVector3(0, 0, 0);  // the first substep, or one substep a step
    if (index >= 0 && static_cast<size_t>(index) < impulses_.size() && same(impulses_[index]))
        return impulses_[static_cast<size_t>(index)].sum;
    // The index shifted (a manifold before it went): found by address, by a scan for the first few such
    // misses, then through an index of the list, so a step in which many contacts end stays linear.
    if (!impulseIndexBuilt_ && ++impulseMisses_ <= kScannedMisses) {
        for (const ManifoldImpulse& e : impulses_)
            if (same(e)) return e.sum;
        return btVector3(0, 0, 0);
    }
    if (!impulseIndexBuilt_) {
        impulseIndex_.clear();
        for (size_t i = 0; i < impulses_.size(); ++i)
            impulseIndex_.emplace(impulses_[i].manifold, i);
        impulseIndexBuilt_ = true;
    }
    const auto it = impulseIndex_.find(m);
    if (it != impulseIndex_.end() && same(impulses_[it->second])) return impulses_[it->second].sum;
    return btVector3(0, 0, 0);
}

void BulletWorld::CollectContacts() {
    rawTouches_.clear();
    int n = dispatcher_->getNumManifolds();
    touchOf_.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Collider::Impl* c0 = ColliderAt(m->getBody0(), first.m_index0);
        Collider::Impl* c1 = ColliderAt(m->getBody1(), first.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        bool trigger = c0->trigger || c1->trigger;
        if (trigger) {
            bool overlap = false;
            for (int j = 0; j < np && !overlap; ++j)
                overlap = m->getContactPoint(j).getDistance() <= 0.f;
            if (!overlap) continue;
        }
        bool zeroIsA = c0->id < c1->id;
        Collider::Impl* ca = zeroIsA ? c0 : c1;
        Collider::Impl* cb = zeroIsA ? c1 : c0;
        touchOf_[static_cast<size_t>(i)] = static_cast<int>(rawTouches_.size());
        rawTouches_.push_back(
            {PairKey{ca->id, cb->id}, i, m, ca, cb, zeroIsA, trigger, SideHears(ca) || SideHears(cb)});
    }
    // Manifolds mostly keep their place in the dispatcher from one step to the next, so laid out in the
    // last step's sorted order the touches are nearly sorted already.
    touches_.clear();
    for (int i : lastOrder_)
        if (i < n && touchOf_[static_cast<size_t>(i)] >= 0) {
            touches_.push_back(rawTouches_[static_cast<size_t>(touchOf_[static_cast<size_t>(i)])]);
            touchOf_[static_cast<size_t>(i)] = -1;
        }
    for (int t : touchOf_)
        if (t >= 0) touches_.push_back(rawTouches_[static_cast<size_t>(t)]);
    SortNearlySorted(touches_);
    lastOrder_.clear();
    for (const Touch& t : touches_)
        lastOrder_.push_back(t.order);
    // Most steps touch only pairs already known: those are taken where they lie, and the pairs ended
    // since the last step go.
    if (AllTouchesKnown()) {
        size_t p = 0;
        for (size_t t = 0; t < touches_.size();) {
            size_t last = t + 1;
            while (last < touches_.size() && touches_[last].key == touches_[t].key)
                ++last;
            for (; pairs_[p].key < touches_[t].key; ++p)
                pairs_[p].touching = false;
            TakeTouches(pairs_[p++], &touches_[t], touches_.data() + last);
            t = last;
        }
        for (; p < pairs_.size(); ++p)
            pairs_[p].touching = false;
        pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const PairState& s) { return s.ended; }),
                     pairs_.end());
        collected_ = true;
        contactsPending_ = true;
        return;
    }
    // Else the sorted touches are merged into the sorted pairs: pairs not touched stay (their exits are
    // owed), pairs ended since the last step go.
    nextPairs_.clear();
    size_t p = 0;
    for (size_t t = 0; t < touches_.size();) {
        size_t last = t + 1;
        while (last < touches_.size() && touches_[last].key == touches_[t].key)
            ++last;
        const PairKey& key = touches_[t].key;
        for (; p < pairs_.size() && pairs_[p].key < key; ++p)
            if (!pairs_[p].ended) {
                pairs_[p].touching = false;
                nextPairs_.push_back(std::move(pairs_[p]));
            }
        if (p < pairs_.size() && pairs_[p].key == key && !pairs_[p].ended) {
            nextPairs_.push_back(std::move(pairs_[p]));
        } else {
            nextPairs_.emplace_back();
            nextPairs_.back().key = key;
        }
        if (p < pairs_.size() && pairs_[p].key == key) ++p;
        TakeTouches(nextPairs_.back(), &touches_[t], touches_.data() + last);
        t = last;
    }
    for (; p < pairs_.size(); ++p)
        if (!pairs_[p].ended) {
            pairs_[p].touching = false;
            nextPairs_.push_back(std::move(pairs_[p]));
        }
    pairs_.swap(nextPairs_);
    collected_ = true;
    contactsPending_ = true;
}

bool BulletWorld::AllTouchesKnown() const {
    size_t p = 0;
    for (size_t t = 0; t < touches_.size(); ++t) {
        const PairKey& key = touches_[t].key;
        if (t > 0 && touches_[t - 1].key == key) continue;
        while (p < pairs_.size() && pairs_[p].key < key)
            ++p;
        if (p == pairs_.size() || !(pairs_[p].key == key) || pairs_[p].ended) return false;
    }
    return true;
}

void BulletWorld::TakeTouches(PairState& s, const Touch* first, const Touch* last) {
    auto pointVelocity = [](const Rigidbody::Impl* b, const btVector3& p) {
        if (!b) return btVector3(0, 0, 0);
        btVector3 r = p - b->body->getCenterOfMassPosition();
        return b->preVelocity + b->preAngularVelocity.cross(r);
    };
    s.touching = true;
    s.a = first->ca->owner;
    s.b = first->cb->owner;
    s.bodyA = first->ca->body;
    s.bodyB = first->cb->body;
    s.trigger = first->trigger;
    s.heard = first->heard;
    s.contacts.clear();
    s.impulse = Vector3(0.f);
    s.relativeVelocity = Vector3(0.f);
    s.filled = true;
    if (!s.heard) return;
    const btManifoldPoint& p0 = first->manifold->getContactPoint(0);
    btVector3 at = first->zeroIsA ? p0.getPositionWorldOnA() : p0.getPositionWorldOnB();
    s.relativeVelocity = ToGlm(pointVelocity(s.bodyB, at) - pointVelocity(s.bodyA, at));
    s.filled = false;
    s.touchFirst = static_cast<size_t>(first - touches_.data());
    s.touchLast = static_cast<size_t>(last - touches_.data());
}

void BulletWorld::FillContacts(PairState& s) const {
    if (s.filled) return;
    s.filled = true;
    for (size_t i = s.touchFirst; i < s.touchLast; ++i) {
        const Touch* t = &touches_[i];
        if (t->trigger) continue;
        const btPersistentManifold* m = t->manifold;
        btVector3 impulse(0, 0, 0);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            impulse += pt.m_normalWorldOnB * pt.m_appliedImpulse;
            ContactPoint cp;
            cp.point = ToGlm(t->zeroIsA ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
            // normalWorldOnB points from body 1 towards body 0.
            cp.normal = ToGlm(t->zeroIsA ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            // Every manifold of a pair is between the same two colliders.
            cp.thisCollider = s.a.get();
            cp.otherCollider = s.b.get();
            s.contacts.push_back(cp);
        }
        impulse += ImpulseBefore(t->order, m);
        s.impulse += ToGlm(t->zeroIsA ? impulse : -impulse);
    }
}

void BulletWorld::KeepContacts() {
    if (!contactsPending_) return;
    contactsPending_ = false;
    for (PairState& s : pairs_)
        if (!s.ended) FillContacts(s);
}

// ---- events ------------------------------------------------------------------------------------

BulletWorld::Event BulletWorld::EventOf(EventKind kind, const PairState& s, size_t index) {
    return Event{kind,
                 s.trigger,
                 s.key,
                 s.a,
                 s.b,
                 s.bodyA ? s.bodyA->owner : nullptr,
                 s.bodyB ? s.bodyB->owner : nullptr,
                 index};
}

BulletWorld::PairState* BulletWorld::FindPair(const PairKey& key) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const PairState& s, const PairKey& k) { return s.key < k; });
    return it != pairs_.end() && it->key == key && !it->ended ? &*it : nullptr;
}

void BulletWorld::DispatchContacts() {
    if (collected_) {
        collected_ = false;
        for (size_t i = 0; i < pairs_.size(); ++i) {
            PairState& s = pairs_[i];
            if (s.ended) continue;
            if (s.touching) {
                if (s.entered && !s.heard) continue;  // a stay nobody can hear
                events_.push_back(EventOf(s.entered ? EventKind::Stay : EventKind::Enter, s, i));
            } else {
                if (s.entered) events_.push_back(EventOf(EventKind::Exit, s, i));
                s.ended = true;
            }
        }
    }
    FlushEvents();
}

void BulletWorld::ExitPairsOf(const std::vector<uint64_t>& ids) {
    if (ids.empty()) return;
    std::vector<Event> exits;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        PairState& s = pairs_[i];
        if (s.ended || !s.Involves(ids)) continue;
        // A body asleep on what left must not stay hanging in the air.
        for (Rigidbody::Impl* b : {s.bodyA, s.bodyB})
            if (b && b->world == this) b->Activate();
        if (s.entered) exits.push_back(EventOf(EventKind::Exit, s, i));
        s.ended = true;
    }
    // Sent at once, even from inside another callback, while the leaving collider still exists.
    for (const Event& e : exits)
        SendExit(e);
}

void BulletWorld::FlushEvents() {
    if (dispatching_) return;  // the running dispatch delivers what was queued
    dispatching_ = true;
    while (nextEvent_ < events_.size()) {
        Event e = events_[nextEvent_++];
        Deliver(e);
    }
    events_.clear();
    nextEvent_ = 0;
    dispatching_ = false;
}

void BulletWorld::SendExit(const Event& e) {
    if (entering_ && !entering_->ended && entering_->key.a == e.key.a && entering_->key.b == e.key.b) {
        // The pair ended while side a was hearing its enter: those that heard it hear the exit now; the
        // rest of side a, and side b, heard of neither.
        EnterInProgress& p = *entering_;
        p.ended = true;
        Collision col;
        FillCollision(&col, e.b.get(), e.rb.get());
        for (size_t i = 0; i <= p.index && i < p.receivers->size(); ++i) {
            Component* c = (*p.receivers)[i].get();
            if (!c || c->destroyRequested() || !c->isActiveAndEnabled()) continue;
            Hear(c, EventKind::Exit, e.trigger, e.b.get(), col);
        }
        return;
    }
    Deliver(e);
}

void BulletWorld::Hear(Component* c, EventKind kind, bool trigger, Collider* other, const Collision& col) {
    switch (kind) {
        case EventKind::Enter:
            trigger ? c->OnTriggerEnter(other) : c->OnCollisionEnter(col);
            break;
        case EventKind::Stay:
            trigger ? c->OnTriggerStay(other) : c->OnCollisionStay(col);
            break;
        case EventKind::Exit:
            trigger ? c->OnTriggerExit(other) : c->OnCollisionExit(col);
            break;
    }
}

void BulletWorld::FillCollision(Collision* col, Collider* other, Rigidbody* otherBody) {
    col->collider = other;
    col->rigidbody = otherBody;
    col->gameObject = other ? other->gameObject() : nullptr;
    col->transform = otherBody ? otherBody->transform() : (other ? other->transform() : nullptr);
    col->contacts.clear();
    col->relativeVelocity = Vector3(0.f);
    col->impulse = Vector3(0.f);
}

void BulletWorld::Deliver(const Event& e) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    // A scene torn down wholesale sends no exits: its receivers may already be half gone.
    Collider* any = a ? a : b;
    if (any && any->scene() && any->scene()->unloading()) return;
    if (e.kind == EventKind::Exit) {
        // The departing side may be gone already; the one that remains still hears about it.
        if (a) DeliverSide(e.a, e.ra.get(), e.b, e.rb.get(), e, nullptr, true);
        if (e.b) DeliverSide(e.b, e.rb.get(), e.a, e.ra.get(), e, nullptr, false);
        return;
    }
    if (!a || !b) return;
    // Stays come every step for every touching pair, and are mostly heard by nobody.
    if (e.kind == EventKind::Stay && DeafToStays(a, e.ra.get(), e.trigger) &&
        DeafToStays(b, e.rb.get(), e.trigger))
        return;
    // Pairs only come and go with a step's contacts, never while events are out, so the index holds.
    PairState& s = pairs_[e.pair];
    if (s.ended) return;  // ended while earlier events were delivered
    if (e.kind == EventKind::Enter) s.entered = true;
    DeliverSide(e.a, e.ra.get(), e.b, e.rb.get(), e, &s, true);
    if (s.ended || !e.a || !e.b) return;
    DeliverSide(e.b, e.rb.get(), e.a, e.ra.get(), e, &s, false);
}

void BulletWorld::LearnDeaf(Collider::Impl* c, GameObject* const targets[2], bool trigger) {
    c->deafKey[trigger] = KeyOf(targets[0], targets[1]);
    c->deafAll[trigger] = GameObject::componentVersions();
}

bool BulletWorld::DeafToStays(const Collider* c, const Rigidbody* body, bool trigger) {
    const Collider::Impl* impl = c->impl();
    GameObject* own = c->gameObject();
    GameObject* bodyObject = body ? body->gameObject() : nullptr;
    if (impl->deafAll[trigger] == GameObject::componentVersions() &&
        impl->deafKey[trigger].bodyObject == (bodyObject == own ? nullptr : bodyObject))
        return true;
    return impl->deafKey[trigger] == KeyOf(own, bodyObject);
}

void BulletWorld::DeliverSide(const Ref<Collider>& selfRef, Rigidbody* selfBody,
                              const Ref<Collider>& otherRef, Rigidbody* otherBody, const Event& e,
                              PairState* state, bool sideA) {
    Collider* self = selfRef.get();
    Collider* other = otherRef.get();
    if (!self) return;
    GameObject* targets[2] = {self->gameObject(), nullptr};
    if (selfBody && selfBody->gameObject() != targets[0]) targets[1] = selfBody->gameObject();
    // A side with only physics parts on it (the ground under a car) has nobody to tell.
    if (!SideHears(self->impl(), targets[0], targets[1])) {
        if (e.kind == EventKind::Stay) LearnDeaf(self->impl(), targets, e.trigger);
        return;
    }
    // Exits sent from inside a callback nest; each depth has its own records.
    if (scratch_.size() <= depth_) scratch_.emplace_back();
    if (receivers_.size() <= depth_) receivers_.emplace_back();
    std::vector<Ref<Component>>& receivers = receivers_[depth_];
    receivers.clear();
    // Stays come every step for every touching pair: only components that define the hook hear them.
    const Component::Hook stay = e.trigger ? Component::kTriggerStay : Component::kCollisionStay;
    for (GameObject* go : targets) {
        if (!go) continue;
        for (auto& c : go->components())
            if (e.kind != EventKind::Stay || c->Defines(stay)) receivers.emplace_back(c.get());
    }
    if (receivers.empty()) {
        if (e.kind == EventKind::Stay) LearnDeaf(self->impl(), targets, e.trigger);
        return;
    }
    Collision& col = scratch_[depth_];
    if (!e.trigger) {
        FillCollision(&col, other, otherBody);
        if (state) {
            FillContacts(*state);
            float sign = sideA ? 1.f : -1.f;
            col.relativeVelocity = state->relativeVelocity * sign;
            col.impulse = state->impulse * sign;
            for (const ContactPoint& p : state->contacts) {
                ContactPoint q = p;
                if (!sideA) {
                    q.normal = -p.normal;
                    std::swap(q.thisCollider, q.otherCollider);
                }
                col.contacts.push_back(q);
            }
        }
    }
    EnterInProgress progress{e.key, &receivers, 0, false};
    EnterInProgress* outer = entering_;
    const bool tracked = sideA && e.kind == EventKind::Enter;
    if (tracked) entering_ = &progress;
    ++depth_;
    for (size_t i = 0; i < receivers.size(); ++i) {
        progress.index = i;
        Component* c = receivers[i].get();
        if (!c || c->destroyRequested() || !c->isActiveAndEnabled()) continue;
        // A side destroyed by an earlier receiver ends the delivery; its pointers would dangle.
        if (!selfRef.get() || (e.kind != EventKind::Exit && !otherRef.get())) break;
        Hear(c, e.kind, e.trigger, other, col);
        if (progress.ended) break;
    }
    --depth_;
    if (tracked) entering_ = outer;
}

// ---- layers and ignoring -----------------------------------------------------------------------

void BulletWorld::SetGravity(const Vector3& g) {
    if (!IsFinite(g)) return;
    settings_.gravity = g;
    dynamics_->setGravity(ToBt(g));
    for (Rigidbody::Impl* b : bodies_) {
        b->UpdateFlags();
        b->Activate();
    }
}

bool BulletWorld::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (settings_.collisionMatrix[static_cast<size_t>(a)] >> b) & 1u;
}

void BulletWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    if (LayersCollide(a, b) == collide) return;
    auto& m = settings_.collisionMatrix;
    if (collide) {
        m[static_cast<size_t>(a)] |= 1u << b;
        m[static_cast<size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<size_t>(a)] &= ~(1u << b);
        m[static_cast<size_t>(b)] &= ~(1u << a);
    }
    // Everything on those layers is filtered again; pairs that no longer touch send their exits
    // after the next step.
    uint32_t bits = (1u << a) | (1u << b);
    for (Rigidbody::Impl* x : bodies_)
        for (Collider::Impl* c : x->colliders)
            if ((1u << c->layer) & bits) BodyChanged(x);
    for (Collider::Impl* c : colliders_) {
        if (!c->object || !c->objectInWorld || !((1u << c->layer) & bits)) continue;
        RefreshTag(c);
        Refilter(c->object.get());
    }
    for (Rigidbody::Impl* x : bodies_)
        if (x->shapeDirty && x->inWorld) {
            RefreshTag(x);
            Refilter(x->body.get());
            if (x->body->getBroadphaseHandle())
                dynamics_->getPairCache()->cleanProxyFromPairs(x->body->getBroadphaseHandle(),
                                                               dispatcher_.get());
        }
}

bool BulletWorld::ColliderPairIgnored(uint64_t a, uint64_t b) const {
    if (ignoredPairs_.empty()) return false;
    return ignoredPairs_.count({std::min(a, b), std::max(a, b)}) > 0;
}

void BulletWorld::IgnoreCollision(Collider::Impl* a, Collider::Impl* b, bool ignore) {
    if (!a || !b || a == b) return;
    Flush();
    std::pair<uint64_t, uint64_t> key{std::min(a->id, b->id), std::max(a->id, b->id)};
    auto objectOf = [](Collider::Impl* c) -> btCollisionObject* {
        if (c->object && c->objectInWorld) return c->object.get();
        if (c->body && c->body->inWorld) return c->body->body.get();
        return nullptr;
    };
    btCollisionObject* oa = objectOf(a);
    btCollisionObject* ob = objectOf(b);
    btOverlappingPairCache* cache = dynamics_->getPairCache();
    if (ignore) {
        if (!ignoredPairs_.insert(key).second) return;
        if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle()) {
            cache->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(),
                                         dispatcher_.get());
            // Compound children keep cached contacts; drop them so the child filter applies at once.
            if (oa->getCollisionShape()->isCompound())
                cache->cleanProxyFromPairs(oa->getBroadphaseHandle(), dispatcher_.get());
            if (ob->getCollisionShape()->isCompound())
                cache->cleanProxyFromPairs(ob->getBroadphaseHandle(), dispatcher_.get());
        }
        if (PairState* s = FindPair(PairKey{key.first, key.second})) {
            bool owed = s->entered;
            Event e = EventOf(EventKind::Exit, *s, 0);
            s->ended = true;
            if (owed) SendExit(e);
        }
    } else {
        if (ignoredPairs_.erase(key) == 0) return;
        if (oa && ob && oa != ob) {
            btBroadphaseProxy* pa = oa->getBroadphaseHandle();
            btBroadphaseProxy* pb = ob->getBroadphaseHandle();
            // The broad phase only pairs objects that move; bring back a pair that already overlaps.
            if (pa && pb &&
                TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax) &&
                !cache->findPair(pa, pb))
                cache->addOverlappingPair(pa, pb);
        }
    }
}

// ---- queries -----------------------------------------------------------------------------------

namespace {

// What a query with this mask looks at.
bool QuerySees(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
    const ObjectTag* t = BulletWorld::TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!t || t->empty) return false;
    if (t->trigger && !triggers) return false;
    return (t->layerBits & mask) != 0;
}

struct RayCollector : btCollisionWorld::RayResultCallback {
    struct Hit {
        float fraction;
        Collider::Impl* collider;
        btVector3 normal;
    };
    uint32_t mask;
    bool triggers;
    bool all;
    Hit best{1.f, nullptr, btVector3(0, 0, 0)};
    std::vector<Hit> hits;

    RayCollector(int layerMask, bool hitTriggers, bool collectAll)
        : mask(static_cast<uint32_t>(layerMask)), triggers(hitTriggers), all(collectAll) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return QuerySees(proxy, mask, triggers); }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider::Impl* c = BulletWorld::ColliderAt(r.m_collisionObject, index);
        if (!c || !((1u << c->layer) & mask) || (c->trigger && !triggers)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            hits.push_back({r.m_hitFraction, c, n});
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = {r.m_hitFraction, c, n};
        return r.m_hitFraction;
    }
};

RaycastHit MakeHit(const Vector3& origin, const Vector3& dir, float length, const RayCollector::Hit& h) {
    RaycastHit out;
    out.distance = h.fraction * length;
    out.point = origin + dir * out.distance;
    out.normal = Normalized(ToGlm(h.normal));
    out.collider = h.collider->owner;
    out.rigidbody = h.collider->body ? h.collider->body->owner : nullptr;
    out.transform = out.rigidbody ? out.rigidbody->transform() : out.collider->transform();
    return out;
}

constexpr float kMaxRayLength = 1e5f;

// Where a segment (a + t d, t in [0, 1]) crosses a centred box: false when it misses, else the
// fractions it enters and leaves at.
bool SegmentCrossesBox(const btVector3& a, const btVector3& d, const btVector3& half, btScalar* enter,
                       btScalar* leave) {
    *enter = 0.f;
    *leave = 1.f;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (std::fabs(a[k]) > half[k]) return false;
            continue;
        }
        btScalar t0 = (-half[k] - a[k]) / d[k];
        btScalar t1 = (half[k] - a[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        *enter = std::max(*enter, t0);
        *leave = std::min(*leave, t1);
        if (*enter > *leave) return false;
    }
    return true;
}

// Whether a ray hits a box obstacle, where the answer is plain without Bullet's general convex cast
// (most of a whisker fan's cost): a ray that stays clear of the box by a good margin misses, one that
// comes from outside and passes well inside it hits. Near the box's faces and edges, or from inside it,
// Bullet is asked, as it always was; it counts a ray that passes within a few centimetres of a box
// (more at its corners) as a hit, and the margins keep those answers as they were.
enum class BoxAnswer { kMiss, kHit, kAsk };
BoxAnswer AnswerForBox(const btCollisionObject* object, const btVector3& from, const btVector3& to,
                       btScalar* fraction) {
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return BoxAnswer::kAsk;
    constexpr btScalar kClear = 0.1f, kInside = 0.02f;
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    const btTransform& pose = object->getWorldTransform();
    const btVector3 a = pose.invXform(from);
    const btVector3 d = pose.invXform(to) - a;
    btScalar enter, leave;
    if (!SegmentCrossesBox(a, d, half + btVector3(kClear, kClear, kClear), &enter, &leave))
        return BoxAnswer::kMiss;
    if (!(enter > 0.f) || half[half.minAxis()] <= kInside) return BoxAnswer::kAsk;
    if (!SegmentCrossesBox(a, d, half - btVector3(kInside, kInside, kInside), &enter, &leave))
        return BoxAnswer::kAsk;
    SegmentCrossesBox(a, d, half, fraction, &leave);
    return BoxAnswer::kHit;
}

// What the broad phase does for each object whose bounds the ray crosses.
struct StaticRayVisit : btDbvt::ICollide {
    btTransform from, to;
    btCollisionWorld::RayResultCallback* callback;
    StaticRayVisit(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& cb)
        : from(btQuaternion::getIdentity(), a), to(btQuaternion::getIdentity(), b), callback(&cb) {}
    void Process(const btDbvtNode* leaf) override {
        if (callback->m_closestHitFraction == 0.f) return;
        auto* object = static_cast<btCollisionObject*>(leaf->data);
        if (!callback->needsCollision(object->getBroadphaseHandle())) return;
        btCollisionWorld::rayTestSingle(from, to, object, object->getCollisionShape(),
                                        object->getWorldTransform(), *callback);
    }
};

}  // namespace

void BulletWorld::RebuildStaticTree() {
    staticTreeDirty_ = false;
    staticBoundsChecked_ = true;
    staticTree_.clear();
    staticLeaves_.clear();
    UpdateMovingLayers();
    for (Collider::Impl* c : colliders_) {
        if (!c->body && c->object && c->objectInWorld && c->object->getBroadphaseHandle()) {
            // The very bounds the broad phase culls with, so a ray finds exactly what it would find
            // there (a hit may lie a hair outside the shape's own bounds).
            auto* proxy = static_cast<btDbvtProxy*>(c->object->getBroadphaseHandle());
            btDbvtNode* leaf = staticTree_.insert(proxy->leaf->volume, c->object.get());
            // A step updates the bounds of awake objects only (static triggers); sleeping ones keep
            // theirs until game code moves them, which rebuilds this tree.
            if (c->object->isActive()) staticLeaves_.push_back({leaf, proxy});
        }
    }
}

void BulletWorld::RefreshStaticTree() {
    // Moving bodies' bounds are not needed here: the static tree holds none, and the next substep
    // brings them up anyway. Queries that see moving bodies bring them up first (CastRay).
    Flush();
    if (staticTreeDirty_) {
        RebuildStaticTree();
    } else if (!staticBoundsChecked_) {
        // A step may have widened or settled a static collider's bounds in the broad phase.
        staticBoundsChecked_ = true;
        for (auto& [leaf, proxy] : staticLeaves_) {
            const btDbvtVolume& v = proxy->leaf->volume;
            if (v.Mins() != leaf->volume.Mins() || v.Maxs() != leaf->volume.Maxs()) {
                btDbvtVolume copy = v;
                staticTree_.update(leaf, copy);
            }
        }
    }
}

void BulletWorld::StaticLeavesNear(const btVector3& center, float reach, int layerMask, bool hitTriggers,
                                   std::vector<const btDbvtNode*>* out) {
    struct Find : btDbvt::ICollide {
        uint32_t mask;
        bool triggers;
        std::vector<const btDbvtNode*>* out;
        void Process(const btDbvtNode* leaf) override {
            auto* object = static_cast<const btCollisionObject*>(leaf->data);
            if (QuerySees(object->getBroadphaseHandle(), mask, triggers)) out->push_back(leaf);
        }
    } find;
    find.mask = static_cast<uint32_t>(layerMask);
    find.triggers = hitTriggers;
    find.out = out;
    out->clear();
    const btVector3 r(reach, reach, reach);
    staticTree_.collideTV(staticTree_.m_root, btDbvtVolume::FromMM(center - r, center + r), find);
}

void BulletWorld::RaycastFan(const Vector3& origin, std::span<const Vector3> directions, float maxDistance,
                             int layerMask, std::span<bool> hits, bool hitTriggers) {
    const size_t n = std::min(directions.size(), hits.size());
    RefreshStaticTree();
    if (movingLayers_ & static_cast<uint32_t>(layerMask) || !IsFinite(origin) || !(maxDistance > 0.f)) {
        for (size_t i = 0; i < n; ++i)
            hits[i] = Raycast(origin, directions[i], nullptr, maxDistance, layerMask, hitTriggers);
        return;
    }
    // Every ray lies in this box, so the static leaves in it are all the tree walk could reach; the
    // margin keeps rounding at the box's faces out of the answer. Each ray then tests those leaves as
    // the walk does (the same bounds test, the same ray test), without walking the tree again, and
    // stops at its first hit: only whether it hits is asked.
    const float length = std::min(maxDistance, kMaxRayLength);
    StaticLeavesNear(ToBt(origin), length * 1.001f + 0.01f, layerMask, hitTriggers, &fanLeaves_);
    for (size_t i = 0; i < n; ++i) {
        hits[i] = false;
        const Vector3 dir = Normalized(directions[i]);
        if (fanLeaves_.empty() || dir == vec3::zero) continue;
        RayCollector cb(layerMask, hitTriggers, false);
        CastThrough(fanLeaves_, ToBt(origin), ToBt(origin + dir * length), cb);
        hits[i] = cb.best.collider != nullptr;
    }
}

void BulletWorld::CastRay(const btVector3& from, const btVector3& to, int layerMask,
                          btCollisionWorld::RayResultCallback& callback) {
    RefreshStaticTree();
    if (movingLayers_ & static_cast<uint32_t>(layerMask)) {
        PrepareQuery();
        dynamics_->rayTest(from, to, callback);
        return;
    }
    StaticRayVisit visit(from, to, callback);
    btDbvt::rayTest(staticTree_.m_root, from, to, visit);
}

void BulletWorld::CastThrough(const std::vector<const btDbvtNode*>& leaves, const btVector3& from,
                              const btVector3& to, btCollisionWorld::RayResultCallback& callback) {
    // The bounds test of btDbvt::rayTest, leaf by leaf, up to the first hit.
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 inverse;
    for (int k = 0; k < 3; ++k)
        inverse[k] = dir[k] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / dir[k];
    const unsigned signs[3] = {inverse[0] < 0.f, inverse[1] < 0.f, inverse[2] < 0.f};
    const btScalar lambdaMax = dir.dot(to - from);
    StaticRayVisit visit(from, to, callback);
    for (const btDbvtNode* leaf : leaves) {
        const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1.f;
        if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.f, lambdaMax)) continue;
        auto* object = static_cast<btCollisionObject*>(leaf->data);
        btScalar fraction = 1.f;
        switch (AnswerForBox(object, from, to, &fraction)) {
            case BoxAnswer::kMiss:
                continue;
            case BoxAnswer::kHit:
                if (callback.needsCollision(object->getBroadphaseHandle())) {
                    // Only whether the ray hits is asked: the normal is the ray's own, reversed.
                    btCollisionWorld::LocalRayResult r(object, nullptr, -dir, fraction);
                    callback.addSingleResult(r, true);
                }
                break;
            case BoxAnswer::kAsk:
                visit.Process(leaf);
                break;
        }
        if (callback.hasHit()) return;
    }
}

float BulletWorld::CastRay(const Vector3& origin, const Vector3& dir, float maxDistance, int layerMask,
                           btCollisionWorld::RayResultCallback& callback) {
    if (dir == vec3::zero || !IsFinite(origin) || !(maxDistance > 0.f)) {
        PrepareQuery();
        return 0.f;
    }
    const float length = std::min(maxDistance, kMaxRayLength);
    CastRay(ToBt(origin), ToBt(origin + dir * length), layerMask, callback);
    return length;
}

bool BulletWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                          int layerMask, bool hitTriggers) {
    Vector3 dir = Normalized(direction);
    RayCollector cb(layerMask, hitTriggers, false);
    const float length = CastRay(origin, dir, maxDistance, layerMask, cb);
    if (!cb.best.collider) return false;
    if (hit) *hit = MakeHit(origin, dir, length, cb.best);
    return true;
}

std::vector<RaycastHit> BulletWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> out;
    Vector3 dir = Normalized(direction);
    RayCollector cb(layerMask, hitTriggers, true);
    const float length = CastRay(origin, dir, maxDistance, layerMask, cb);
    // One hit per collider, the nearest; ties by creation order so the list is deterministic.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const RayCollector::Hit& x, const RayCollector::Hit& y) {
        return x.fraction != y.fraction ? x.fraction < y.fraction : x.collider->id < y.collider->id;
    });
    std::vector<const Collider::Impl*> seen;
    for (const auto& h : cb.hits) {
        if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
        seen.push_back(h.collider);
        out.push_back(MakeHit(origin, dir, length, h));
    }
    return out;
}

std::vector<Collider*> BulletWorld::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                                  bool hitTriggers) {
    PrepareQuery();
    std::vector<Collider*> out;
    if (!(radius > 0.f) || !IsFinite(center)) return out;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Collector : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        uint32_t mask;
        bool triggers;
        std::vector<Collider::Impl*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return QuerySees(proxy, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > 0.f) return 0;
            bool zeroIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other =
                zeroIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider::Impl* c = BulletWorld::ColliderAt(other, zeroIsProbe ? index1 : index0);
            if (!c || !((1u << c->layer) & mask) || (c->trigger && !triggers)) return 0;
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return 0;
        }
    } cb;
    cb.probe = &probe;
    cb.mask = static_cast<uint32_t>(layerMask);
    cb.triggers = hitTriggers;
    dynamics_->contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const Collider::Impl* x, const Collider::Impl* y) { return x->id < y->id; });
    for (Collider::Impl* c : cb.found)
        out.push_back(c->owner);
    return out;
}

}  // namespace td
