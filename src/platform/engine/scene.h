#pragma once
// The scene: owns every scene object, runs the phases of the frame, destroys at the end of the frame,
// runs routines, and holds the physics world and the frame hooks of the backends.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.h"

namespace td {

// The physics backend as the frame sees it; platform/physics.h has the game's view.
class PhysicsSystem {
  public:
    virtual ~PhysicsSystem() = default;
    // One fixed step of simulation.
    virtual void Step(float dt) = 0;
    // Delivers the contact and trigger events of the last step.
    virtual void DispatchContacts() = 0;
};

// Frame slots that backends and scene-wide services fill (see engine_loop.h).
enum class FramePhase { Input, Timeouts, Draw };

class Scene {
  public:
    explicit Scene(std::string name = "Game");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene being run: the most recently created one that still exists.
    static Scene* Active();
    const std::string& name() const { return name_; }

    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame; the object stays readable until then.
    void Destroy(GameObject* object, float delaySeconds = 0.f);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);
    // Keeps a root object (and its children) through LoadScene.
    void DontDestroyOnLoad(GameObject* object);

    std::vector<GameObject*> roots() const;
    // Depth first over the roots in order; active objects only.
    GameObject* Find(std::string_view name) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : live_)
            if (c && !c->destroyRequested() && (includeInactive || c->isActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        // The components of the type are kept between calls until a component comes or goes: the
        // renderer asks for several types every frame, and with many cars a scan of every component
        // for each was most of the main thread's own time.
        TypeCache& cache = typeCache_[std::type_index(typeid(T))];
        if (cache.version != liveVersion_) {
            cache.version = liveVersion_;
            cache.found.clear();
            for (Component* c : live_)
                if (auto* t = dynamic_cast<T*>(c)) cache.found.emplace_back(c, t);
        }
        std::vector<T*> out;
        out.reserve(cache.found.size());
        for (const auto& [c, t] : cache.found)
            if (!c->destroyRequested() && (includeInactive || c->isActiveAndEnabled()))
                out.push_back(static_cast<T*>(t));
        return out;
    }
    size_t objectCount() const { return objects_.size(); }
    // True while a scene load or the scene's end destroys its objects wholesale; backends hold back the
    // callbacks (such as contact exits) that such teardown would otherwise send.
    bool unloading() const { return unloading_ > 0; }

    // Scene loading: builders registered by name; the load happens at the end of the frame.
    using Builder = std::function<void(Scene&)>;
    static void RegisterBuilder(const std::string& name, Builder builder);
    void LoadScene(const std::string& name);
    // Loads at once (start-up and tests).
    void LoadSceneNow(const std::string& name);

    PhysicsSystem* physics() const { return physics_.get(); }
    void SetPhysics(std::unique_ptr<PhysicsSystem> physics);

    int AddPhaseHook(FramePhase phase, std::function<void()> hook);
    void RemovePhaseHook(int token);

    // While constructing (templates), added components wait for EndConstruction to wake up, so they
    // see their final position and parent.
    void BeginConstruction() { ++constructing_; }
    void EndConstruction();

    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    size_t runningRoutines() const;

    // Phases of the frame, run by Engine in the documented order.
    void RunStarts();
    void RunRoutines();
    void RunPhase(FramePhase phase);
    void RunUpdate();
    void RunFixedUpdate();
    void RunLateUpdate();
    void RunEndOfFrame();
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

  private:
    friend class GameObject;
    friend class Component;
    struct RoutineEntry {
        Ref<Component> owner;
        Routine routine;
        RoutineId id;
        bool stopped = false;
    };

    void Register(Component* c);
    void WakeUp(Component* c);
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void MarkDestroy(GameObject* object);
    void RootAdded(GameObject* object);
    void RootRemoved(GameObject* object);
    void DestroyAll(bool keepPersistent);
    template <typename F>
    void ForEachLive(F&& f);
    // ForEachLive over the components that may define the hook: most leave Update, FixedUpdate and
    // LateUpdate to the base, and a pass over every component for each was a real part of a step.
    template <typename F>
    void ForEachDefining(Component::Hook hook, F&& f);

    std::string name_;
    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> live_;
    // Bumped whenever live_ gains or loses a component; FindObjectsOfType's lists follow it.
    uint64_t liveVersion_ = 1;
    struct TypeCache {
        uint64_t version = 0;
        std::vector<std::pair<Component*, void*>> found;  // the component and its cast to the type
    };
    mutable std::unordered_map<std::type_index, TypeCache> typeCache_;
    // Per frame hook, the places in live_ of the components that may define it, in order. Made again
    // when a component comes or goes (liveVersion_) or live_ is compacted (its size); a component only
    // ever learns that it leaves a hook to the base, so one found defining it is checked again when
    // called.
    struct HookList {
        uint64_t version = 0;
        size_t size = 0;
        std::vector<size_t> at;
        bool walking = false;  // a pass over it is under way (a nested pass takes ForEachLive)
    };
    HookList hookLists_[3];
    std::vector<Component*> pendingAwake_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::vector<std::pair<Ref<GameObject>, double>> timedDestroy_;
    std::vector<Ref<GameObject>> persistent_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::map<int, std::pair<FramePhase, std::function<void()>>> hooks_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::string pendingLoad_;
    unsigned long nextRoutineId_ = 1;
    int nextHookToken_ = 1;
    int constructing_ = 0;
    int unloading_ = 0;
    bool needsStart_ = false;
    bool tearingDown_ = false;
    Scene* previousActive_ = nullptr;
};

// Shorthands for the scene an object lives in.
void Destroy(GameObject* object, float delaySeconds = 0.f);
void Destroy(Component* component);
void DestroyImmediate(GameObject* object);

}  // namespace td
