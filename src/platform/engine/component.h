#pragma once
// Components carry the game's behaviour; the scene calls their hooks at the moments of the frame
// (see engine_loop.h for the order).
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

    // Hooks, in the order of a component's life.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    // Physics events, delivered after the step to the components of both objects.
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enableSent_ = false;  // OnEnable was sent and OnDisable is owed
};

}  // namespace td
