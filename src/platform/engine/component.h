#pragma once
// Components carry the game's behaviour; the scene calls their hooks at the moments of the frame
// (see engine_loop.h for the order).
#include <cstdint>
#include <string>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace td {

class GameObject;
class Transform;
class Scene;
struct Collision;  // defined by the physics header
class Collider;    // defined by the physics header

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    Scene* scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, awake and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <typename T>
    T* GetComponent() const;

    // Runs the routine at once until its first wait; the scene resumes it afterwards.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // The hooks that run for every component each frame or each physics step (the private ones below).
    enum Hook : uint8_t {
        kUpdate = 1,
        kFixedUpdate = 2,
        kLateUpdate = 4,
        kCollisionStay = 8,
        kTriggerStay = 16,
    };
    // False once the hook was found left to the base, which does nothing: it is not called again.
    bool Defines(Hook hook) const { return (undefined_ & hook) == 0; }

    // Hooks, in the order of a component's life.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    // Whether the component may hear physics events. The engine's own physics parts (bodies,
    // colliders, joints) never do: a touching pair whose objects carry nothing else is tracked without
    // its contact details.
    virtual bool HearsContacts() const { return true; }

    // Physics events, delivered after the step to the components of both objects.
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}

  private:
    friend class GameObject;
    friend class Scene;
    friend class BulletWorld;  // delivers the stay events
    // Per-frame and per-step hooks. Overrides may be public; the base versions are private so that no
    // override can call one (which would mark its own hook as undefined).
    virtual void Update() { undefined_ |= kUpdate; }
    virtual void FixedUpdate() { undefined_ |= kFixedUpdate; }
    virtual void LateUpdate() { undefined_ |= kLateUpdate; }
    virtual void OnCollisionStay(const Collision& collision) { undefined_ |= kCollisionStay; }
    virtual void OnTriggerStay(Collider* other) { undefined_ |= kTriggerStay; }

    uint8_t undefined_ = 0;  // hooks found left to the base
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enableSent_ = false;  // OnEnable was sent and OnDisable is owed
};

}  // namespace td
