#pragma once
// 3D physics as game code sees it: rigid bodies, colliders, hinge joints, ray casts and layers.
// Implemented in platform/bullet/; no backend type appears here.
//
// Conventions:
// - A Rigidbody simulates the object it sits on. Colliders on that object and on its descendants (that
//   have no Rigidbody of their own) form the body's shape (a compound when there are several).
//   Colliders with no Rigidbody above them are static.
// - Game code may move a body's transform: the move is noticed before the next step (a teleport).
//   After each step the bodies' poses are written back to their transforms.
// - Changing a body's transform scale (uniformly) rescales its colliders at the next step; joints stay
//   attached at their scaled anchors.
// - Deactivating an object takes its bodies and colliders out of the world; activating puts them
//   back. Deactivating or destroying an object sends the trigger and contact exits it owes, at once
//   (even from inside another callback), while the leaving collider can still be read. A scene torn
//   down wholesale (a scene load, the end of the scene) sends none.
// - Contact and trigger enter/stay/exit are delivered after the step to the components of both objects
//   (the collider's object and, when different, its body's object).
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace td {

class Rigidbody;
class Collider;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

struct PhysicMaterial {
    float friction = 0.6f;
    float bounciness = 0.f;
};

class Rigidbody : public Component {
  public:
    Rigidbody();
    ~Rigidbody() override;
    bool HearsContacts() const override { return false; }

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Linear damping per second: every substep of h seconds multiplies the velocity by 1 / (1 + drag h).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    // Local centre of mass; by default the object's origin.
    Vector3 centerOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(const Vector3& local);
    // Rotation freezing per world axis (1 = free, 0 = frozen).
    void SetAngularFactor(const Vector3& factor);
    // Collide continuously (fast, small bodies such as bullets).
    void SetContinuous(bool continuous);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const;  // radians per second, world space
    void SetAngularVelocity(const Vector3& w);
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // A Force or Acceleration lasts for the current step only (call it every FixedUpdate).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    // Moves the body (and its transform) at once, keeping its velocity.
    void Teleport(const Vector3& position, const Quaternion& rotation);
    // Kinematic motion towards a pose during the next step.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    void WakeUp();
    bool IsSleeping() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

  private:
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Vector3 centerOfMass_{0.f};
    std::unique_ptr<Impl> impl_;
};

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;
    bool HearsContacts() const override { return false; }

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Offset of the shape in the object's local space.
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c);
    // Friction and bounciness combine as the average of the two sides. A body with several solid
    // colliders uses the material of its first one.
    PhysicMaterial material() const { return material_; }
    void SetMaterial(const PhysicMaterial& m);

    // The body this collider belongs to (on its object or above it), or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space bounds.
    Bounds bounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

  protected:
    // Rebuilds the shape after a size change.
    void ShapeChanged();

  private:
    bool isTrigger_ = false;
    Vector3 center_{0.f};
    PhysicMaterial material_;
    std::unique_ptr<Impl> impl_;
};

class BoxCollider : public Collider {
  public:
    Vector3 size() const { return size_; }
    void SetSize(const Vector3& s);

  private:
    Vector3 size_{1.f};
};

class SphereCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void SetRadius(float r);

  private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  public:
    float radius() const { return radius_; }
    float height() const { return height_; }      // total, caps included
    int direction() const { return direction_; }  // 0 x, 1 y, 2 z
    void SetRadius(float r);
    void SetHeight(float h);
    void SetDirection(int axis);

  private:
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

// Triangles in the object's local space.
struct TriangleMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
};

// A static triangle mesh (arena ground). It is never attached to a moving body.
class MeshCollider : public Collider {
  public:
    std::shared_ptr<const TriangleMesh> mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const TriangleMesh> mesh);

  private:
    std::shared_ptr<const TriangleMesh> mesh_;
};

struct JointLimits {
    float min = 0.f;  // degrees
    float max = 0.f;
};

// A hinge between this object's body and a connected body (or the world when none).
class HingeJoint : public Component {
  public:
    HingeJoint();
    ~HingeJoint() override;
    bool HearsContacts() const override { return false; }

    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Rigidbody* body);
    // Anchor and axis in this object's local space.
    Vector3 anchor() const { return anchor_; }
    void SetAnchor(const Vector3& a);
    Vector3 axis() const { return axis_; }
    void SetAxis(const Vector3& a);
    // With auto configuration the connected anchor is where the anchor sits in the connected body's
    // space when the joint is made (or reconnected).
    bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
    void SetAutoConfigureConnectedAnchor(bool on);
    Vector3 connectedAnchor() const;
    void SetConnectedAnchor(const Vector3& a);
    bool useLimits() const { return useLimits_; }
    JointLimits limits() const { return limits_; }
    void SetLimits(bool use, const JointLimits& limits);
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

  private:
    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_{0.f};
    Vector3 axis_{1.f, 0.f, 0.f};
    Vector3 connectedAnchor_{0.f};
    bool autoConfigure_ = true;
    bool useLimits_ = false;
    JointLimits limits_;
    bool enableCollision_ = false;
    std::unique_ptr<Impl> impl_;
};

struct ContactPoint {
    Vector3 point{0.f};
    Vector3 normal{0.f};  // points from the other collider towards this one
    float separation = 0.f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What one object is told about a contact: `collider` and friends are the other side's.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // Velocity of the other side minus this one's at the first contact point, before the step.
    Vector3 relativeVelocity{0.f};
    // Total impulse the contact put on this object during the step (all substeps).
    Vector3 impulse{0.f};
    std::vector<ContactPoint> contacts;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

struct RaycastHit {
    Vector3 point{0.f};
    Vector3 normal{0.f};
    float distance = 0.f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
    GameObject* gameObject() const;
};

inline constexpr int kLayerCount = 32;
inline constexpr int kDefaultLayer = 0;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kObstacleLayer = 13;
inline constexpr int kGroundLayer = 14;
inline constexpr int kAllLayers = -1;
// Every layer but Ignore Raycast.
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// World settings, read from data/physics.json by content/.
struct PhysicsSettings {
    Vector3 gravity{0.f, -9.81f, 0.f};
    int substeps = 3;
    int solverIterations = 10;
    // Bodies slower than these (metres and radians per second) for two seconds fall asleep.
    float sleepLinearVelocity = 0.1f;
    float sleepAngularVelocity = 0.1f;
    // Share of a joint's position error corrected on each substep (0..1): higher keeps chains tighter.
    float jointErrorReduction = 0.5f;
    // Bullet's implicit gyroscopic term: it keeps fast-spinning long bodies steady, costs a step some
    // percent, and changes nothing visible on small, damped bodies.
    bool gyroscopicForces = false;
    std::array<std::string, kLayerCount> layerNames{};
    // collisionMatrix[a] bit b set: layers a and b collide.
    std::array<uint32_t, kLayerCount> collisionMatrix;
    PhysicsSettings() { collisionMatrix.fill(0xffffffffu); }
};

class Physics {
  public:
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    static bool Raycast(const Ray& ray, RaycastHit* hit = nullptr,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers, bool hitTriggers = false);
    // Rays of one length from one point (a car's whiskers): hits[i] is what Raycast along directions[i]
    // answers. Where nothing the mask sees is within reach, no ray is cast at all.
    static void RaycastFan(const Vector3& origin, std::span<const Vector3> directions, float maxDistance,
                           int layerMask, std::span<bool> hits, bool hitTriggers = false);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = kDefaultRaycastLayers,
                                              bool hitTriggers = false);
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                int layerMask = kAllLayers, bool hitTriggers = false);

    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // Lasts until either collider leaves the world (is disabled or deactivated).
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    // Queries see the world as the last step left it (plus moves made through Rigidbody). This applies
    // transform moves made by game code since then, for a query that must see them at once.
    static void SyncTransforms();
};

class LayerMask {
  public:
    // -1 for an unknown name.
    static int NameToLayer(const std::string& name);
    static std::string LayerToName(int layer);
    template <typename... Names>
    static int GetMask(const Names&... names) {
        int mask = 0;
        ((mask |= (NameToLayer(names) >= 0 ? 1 << NameToLayer(names) : 0)), ...);
        return mask;
    }
};

// Creates the physics world for a scene: scene.SetPhysics(CreatePhysicsWorld(settings)). Set it before
// the scene's objects are created: components join the world when they are enabled.
std::unique_ptr<PhysicsSystem> CreatePhysicsWorld(const PhysicsSettings& settings);

}  // namespace td
