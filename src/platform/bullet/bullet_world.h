#pragma once
// The physics world of a scene on Bullet: keeps the bodies, colliders and joints that are enabled,
// mirrors their transforms before each step and writes poses back after it, turns Bullet's contact
// manifolds into enter/stay/exit events, and answers ray and overlap queries.
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/bullet/bullet_impl.h"
#include "platform/physics.h"

namespace td {

// Layer names of the last world made (or the defaults), for LayerMask when no world is active.
const std::array<std::string, kLayerCount>& DefaultLayerNames();

class BulletWorld : public PhysicsSystem {
  public:
    explicit BulletWorld(const PhysicsSettings& settings);
    ~BulletWorld() override;

    void Step(float dt) override;
    void DispatchContacts() override;

    // The world of the component's scene, or null.
    static BulletWorld* Of(const Component* c);
    static BulletWorld* Active();

    const PhysicsSettings& settings() const { return settings_; }
    float substepTime() const { return substepTime_; }
    btDiscreteDynamicsWorld* dynamics() { return dynamics_.get(); }
    // Seconds spent inside Bullet's own stepSimulation since the world was made: benchmarks set the
    // whole step against it.
    double bulletSeconds() const { return bulletSeconds_; }

    void AddBody(Rigidbody::Impl* b);
    void RemoveBody(Rigidbody::Impl* b, bool sendExits = true);
    void AddCollider(Collider::Impl* c);
    void RemoveCollider(Collider::Impl* c, bool sendExits = true);
    void AddJoint(HingeJoint::Impl* j);
    void RemoveJoint(HingeJoint::Impl* j);
    void MarkDirty() { structureDirty_ = true; }
    // A collider changed size or flags: its body (or its own object) is rebuilt.
    void ColliderChanged(Collider::Impl* c);
    void BodyChanged(Rigidbody::Impl* b);

    // Applies pending structural changes (new or changed bodies, colliders, joints).
    void Flush();
    // Also mirrors transform moves and scale changes.
    void SyncTransforms();
    // Flush, and bounds brought up to the bodies' poses.
    void PrepareQuery();

    Vector3 gravity() const { return settings_.gravity; }
    void SetGravity(const Vector3& g);
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
    void IgnoreCollision(Collider::Impl* a, Collider::Impl* b, bool ignore);
    bool ColliderPairIgnored(uint64_t a, uint64_t b) const;
    uint32_t LayerRow(int layer) const { return settings_.collisionMatrix[static_cast<size_t>(layer)]; }

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit, float maxDistance,
                 int layerMask, bool hitTriggers);
    void RaycastFan(const Vector3& origin, std::span<const Vector3> directions, float maxDistance,
                    int layerMask, std::span<bool> hits, bool hitTriggers);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       int layerMask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask,
                                         bool hitTriggers);

    // The collider a collision object and a child index stand for.
    static Collider::Impl* ColliderAt(const btCollisionObject* object, int index);
    static const ObjectTag* TagOf(const btCollisionObject* object);

  private:
    struct PairKey {
        uint64_t a, b;  // collider ids, a < b
        bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    };
    struct PairState {
        PairKey key{0, 0};
        Ref<Collider> a, b;
        Rigidbody::Impl* bodyA = nullptr;
        Rigidbody::Impl* bodyB = nullptr;
        bool trigger = false;
        bool touching = false;               // seen this step
        bool heard = true;                   // something on either side may hear it: contacts are filled
        bool entered = false;                // enter already sent
        bool ended = false;                  // forgotten; dropped when the next step's contacts come in
        Vector3 relativeVelocity{0.f};       // of b relative to a
        Vector3 impulse{0.f};                // on a
        std::vector<ContactPoint> contacts;  // from a's side
        // Contacts and impulse are read from the step's manifolds (touches_[touchFirst, touchLast)) when
        // first delivered: most pairs are heard by nobody who reads them.
        bool filled = true;
        size_t touchFirst = 0, touchLast = 0;
        bool Involves(const std::vector<uint64_t>& ids) const {
            return std::find(ids.begin(), ids.end(), key.a) != ids.end() ||
                   std::find(ids.begin(), ids.end(), key.b) != ids.end();
        }
    };
    // One manifold that touched during the step, on its way into its pair.
    struct Touch {
        PairKey key;
        int order;  // manifold order, which keeps the contact points in the order Bullet gave them
        const btPersistentManifold* manifold;
        Collider::Impl* ca;
        Collider::Impl* cb;
        bool zeroIsA, trigger;
        bool heard;
        bool operator<(const Touch& o) const { return key == o.key ? order < o.order : key < o.key; }
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        bool trigger;
        PairKey key;
        Ref<Collider> a, b;
        Ref<Rigidbody> ra, rb;
        size_t pair = 0;  // index in pairs_ (enter and stay)
    };
    static Event EventOf(EventKind kind, const PairState& s, size_t index);
    // The live pair with that key, or null.
    PairState* FindPair(const PairKey& key);
    // Whether every pair this step touches is a live pair of the last step.
    bool AllTouchesKnown() const;
    // Fills a pair from this step's manifolds of it.
    void TakeTouches(PairState& s, const Touch* first, const Touch* last);
    // Reads a pair's contact points and impulse from its manifolds, once.
    void FillContacts(PairState& s) const;
    // A manifold is about to go or be emptied: every pair still to be delivered reads its points now.
    void KeepContacts();
    class Dispatcher;

    void ResolveAttachments();
    Rigidbody::Impl* FindBody(Collider::Impl* c, bool* dormant) const;
    void Attach(Collider::Impl* c, Rigidbody::Impl* b);
    void Detach(Collider::Impl* c);
    void RebuildBody(Rigidbody::Impl* b);
    void RebuildStatic(Collider::Impl* c);
    void UpdateStaticPose(Collider::Impl* c);
    void UpdateTriggerPoses();
    void RefreshTag(Rigidbody::Impl* b);
    void RefreshTag(Collider::Impl* c);
    // Takes an object out of the broad phase and puts it back so its pairs are filtered again.
    void Refilter(btCollisionObject* object);
    void AddBodyToBullet(Rigidbody::Impl* b);
    void RemoveBodyFromBullet(Rigidbody::Impl* b);
    void AddOwnObject(Collider::Impl* c);
    void RemoveOwnObject(Collider::Impl* c);
    void DropJointsOf(Rigidbody::Impl* b);
    // Notices layer, scale, parent and transform changes made by game code since the last step.
    void SyncBodies();
    // Notices colliders moved within their bodies, or statics moved, by their transforms' change keys.
    void SyncPaths();
    void WriteBack();
    void CollectContacts();
    void AccumulateImpulses();
    // Sends the exits owed for pairs with any of these colliders, and forgets the pairs.
    void ExitPairsOf(const std::vector<uint64_t>& colliderIds);
    void FlushEvents();
    void Deliver(const Event& e);
    void SendExit(const Event& e);
    // Calls the hook of one receiver for an event.
    static void Hear(Component* c, EventKind kind, bool trigger, Collider* other, const Collision& col);
    static void FillCollision(Collision* col, Collider* other, Rigidbody* otherBody);
    // Whether no component of this side (the collider's object and its body's) defines the stay hook.
    static bool DeafToStays(const Collider* c, const Rigidbody* body, bool trigger);
    // Notes that no component of this side (its object, its body's) defines the stay hook.
    static void LearnDeaf(Collider::Impl* c, GameObject* const targets[2], bool trigger);
    void DeliverSide(const Ref<Collider>& self, Rigidbody* selfBody, const Ref<Collider>& other,
                     Rigidbody* otherBody, const Event& e, PairState* state, bool sideA);
    // Casts a ray through what the mask can see: the static tree alone when no moving object carries
    // any of its layers, else the whole broad phase.
    void CastRay(const btVector3& from, const btVector3& to, int layerMask,
                 btCollisionWorld::RayResultCallback& callback);
    // The ray queries' cast along the unit `dir`, at most kMaxRayLength long: the length cast, or 0 (and
    // nothing cast) for a ray that cannot hit anything (no direction, an origin not finite, no length).
    float CastRay(const Vector3& origin, const Vector3& dir, float maxDistance, int layerMask,
                  btCollisionWorld::RayResultCallback& callback);
    void RebuildStaticTree();
    // The layers of the colliders that belong to bodies.
    void UpdateMovingLayers();
    // Brings the static tree up to the broad phase (rebuilt, or bounds a step changed).
    void RefreshStaticTree();
    // The static tree's leaves the mask sees with bounds within `reach` of `center`.
    void StaticLeavesNear(const btVector3& center, float reach, int layerMask, bool hitTriggers,
                          std::vector<const btDbvtNode*>* out);
    // Casts a ray through these static leaves only, testing each as the tree walk would.
    static void CastThrough(const std::vector<const btDbvtNode*>& leaves, const btVector3& from,
                            const btVector3& to, btCollisionWorld::RayResultCallback& callback);

    PhysicsSettings settings_;
    float substepTime_ = 0.02f / 3;
    double bulletSeconds_ = 0;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_, boxSphere_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<Rigidbody::Impl*> bodies_;         // registered, in registration order
    std::vector<Rigidbody::Impl*> triggerBodies_;  // those of them with triggers, in the same order
    std::vector<Collider::Impl*> colliders_;       // registered, in registration order
    std::vector<HingeJoint::Impl*> joints_;        // registered, in registration order
    bool structureDirty_ = true;
    bool collected_ = false;
    bool aabbsStale_ = false;  // contacts of a step wait for DispatchContacts
    std::deque<Collision> scratch_;
    std::deque<std::vector<Ref<Component>>> receivers_;
    size_t depth_ = 0;
    // The enter that side a of a pair is hearing now, and how far through its receivers it is.
    struct EnterInProgress {
        PairKey key;
        const std::vector<Ref<Component>>* receivers;
        size_t index;
        bool ended;
    };
    EnterInProgress* entering_ = nullptr;
    bool attachmentsDirty_ = true;
    unsigned long layersSeen_ = ~0ul;  // ObjectLayer::changes() when the layers were last read
    unsigned long pathsSeen_ = ~0ul;   // Transform::watchedChanges() when the paths were last checked
    bool pathsUnchecked_ = true;
    unsigned long scalesSeen_ = ~0ul;  // Transform::scaleChanges() when the bodies' scales were last read
    // Static colliders in a tree of their own, for rays that only look for layers nothing moving is on
    // (the bots' whiskers against arena obstacles): no moving bodies to walk past.
    btDbvt staticTree_;
    bool staticTreeDirty_ = true;
    bool staticBoundsChecked_ =
        true;  // the leaves' bounds were compared with the broad phase's since the last step
    std::vector<std::pair<btDbvtNode*, btDbvtProxy*>> staticLeaves_;  // of the awake ones
    std::vector<const btDbvtNode*> fanLeaves_;  // RaycastFan's candidates, kept to reuse the storage
    uint32_t movingLayers_ = 0;                 // layers of the colliders that belong to bodies

    std::set<std::pair<uint64_t, uint64_t>> ignoredPairs_;
    // Touching pairs (and pairs ended since the last step), sorted by key so that events go out in a
    // fixed order; a step's manifolds are sorted and merged in, with no lookup per pair.
    std::vector<PairState> pairs_;
    std::vector<PairState> nextPairs_;
    std::vector<Touch> touches_;
    bool contactsPending_ = false;   // some pair of the last step has not read its manifolds yet
    std::vector<Touch> rawTouches_;  // in manifold order
    std::vector<int> touchOf_;       // per manifold: its touch in rawTouches_, or -1
    std::vector<int> lastOrder_;     // the manifolds of the last step's touches, in their sorted order
    // Impulses of the substeps before the last, summed per manifold, at the manifold's index in the
    // dispatcher after the substep that summed them. Manifolds keep their index unless one before
    // them went; the bodies tell a manifold from a new one made where a gone one was.
    struct ManifoldImpulse {
        const btPersistentManifold* manifold;
        const btCollisionObject* body0;
        const btCollisionObject* body1;
        btVector3 sum;
    };
    std::vector<ManifoldImpulse> impulses_, nextImpulses_;
    mutable std::unordered_map<const btPersistentManifold*, size_t> impulseIndex_;  // into impulses_
    mutable bool impulseIndexBuilt_ = false;
    mutable int impulseMisses_ = 0;  // lookups that missed their index since impulses_ changed
    static constexpr int kScannedMisses = 8;
    btVector3 ImpulseBefore(int index, const btPersistentManifold* m) const;
    std::vector<Event> events_;
    size_t nextEvent_ = 0;
    bool dispatching_ = false;
};

}  // namespace td
