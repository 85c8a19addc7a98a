/*
 * Drives the life cycle of a scene's objects, components and routines. objects_ owns the game
 * objects, while live_ is a flat list of component pointers that the phase loops walk by index.
 * Destruction is mostly two-step: a request sets flags at once, and RunEndOfFrame later sends the
 * hooks and frees the memory. Because hooks may create or destroy anything, loops here work on
 * fixed counts, swapped-out lists or Ref handles that turn null, and removed components leave a
 * null in live_ until it is compacted.
 */
#include "platform/engine/scene.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace td {

namespace {
Scene* gActive = nullptr;

// A function-local static is built on first use, so builders can be registered during static
// initialization. The table is shared by all scenes.
std::map<std::string, Scene::Builder>& Builders() {
    static std::map<std::string, Scene::Builder> builders;
    return builders;
}
}  // namespace

// The newest scene becomes the active one and remembers its predecessor, which the destructor puts
// back if this scene is still active.
Scene::Scene(std::string name) : name_(std::move(name)), previousActive_(gActive) {
    gActive = this;
}

Scene::~Scene() {
    tearingDown_ = true;
    // Objects go first, persistent ones included, so their OnDisable and OnDestroy hooks still
    // find the routine list and physics in place.
    DestroyAll(false);
    routines_.clear();
    physics_.reset();
    if (gActive == this) gActive = previousActive_;
}

Scene* Scene::Active() {
    return gActive;
}

GameObject* Scene::CreateGameObject(std::string objectName, Transform* parent) {
    auto owned = std::make_unique<GameObject>(this, std::move(objectName));
    GameObject* go = owned.get();
    objects_.emplace(go, std::move(owned));
    roots_.push_back(go);
    if (parent) go->transform()->SetParent(parent, false);
    return go;
}

void Scene::Register(Component* c) {
    live_.push_back(c);
    // A new version makes ForEachDefining rebuild its cached index lists.
    ++liveVersion_;
    // During construction the Awake call is put off until EndConstruction, so it sees the finished
    // hierarchy.
    if (constructing_ > 0) {
        pendingAwake_.push_back(c);
        return;
    }
    if (c->gameObject()->activeInHierarchy()) WakeUp(c);
}

void Scene::WakeUp(Component* c) {
    if (constructing_ > 0 && !c->awake_) return;  // EndConstruction wakes it
    // Awake runs once per component, OnEnable once per enabling. Each flag is set before its hook,
    // so a nested WakeUp from inside the hook doesn't send it again.
    if (!c->awake_) {
        c->awake_ = true;
        c->Awake();
    }
    // Tested after Awake, since Awake may have disabled the component or asked for its
    // destruction.
    if (c->enabled_ && !c->enableSent_ && !c->destroyRequested() && c->gameObject()->activeInHierarchy()) {
        c->enableSent_ = true;
        c->OnEnable();
    }
    if (!c->started_) needsStart_ = true;
}

void Scene::EndConstruction() {
    // Constructions nest: with a depth of 2 the first call only lowers it to 1, and the outermost
    // call wakes the components.
    if (constructing_ == 0 || --constructing_ > 0) return;
    std::vector<Component*> pending;
    pending.swap(pendingAwake_);
    // An Awake may destroy a component further down the list; its Ref then yields null and it is
    // skipped.
    std::vector<Ref<Component>> refs(pending.begin(), pending.end());
    for (auto& ref : refs)
        if (Component* c = ref.get())
            if (c->gameObject()->activeInHierarchy()) WakeUp(c);
}

void Scene::RootAdded(GameObject* object) {
    roots_.push_back(object);
}

void Scene::RootRemoved(GameObject* object) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
}

// Returns a copy, so a caller can create or destroy roots while iterating.
std::vector<GameObject*> Scene::roots() const {
    return roots_;
}

GameObject* Scene::Find(std::string_view objectName) const {
    GameObject* found = nullptr;
    for (GameObject* root : roots_) {
        root->VisitHierarchy(false, [&](const GameObject& o) {
            if (o.name == objectName) found = const_cast<GameObject*>(&o);
            return found == nullptr;
        });
        if (found) return found;
    }
    return nullptr;
}

// Flags the whole subtree at once, so the phase loops skip its components although the memory
// stays until DestroyNow.
void Scene::MarkDestroy(GameObject* object) {
    object->destroyRequested_ = true;
    for (auto& c : object->components_)
        c->destroyRequested_ = true;
    for (Transform* child : object->transform()->children())
        MarkDestroy(child->gameObject());
}

void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->destroyRequested()) return;
    // A delayed request sets no flag, so the object keeps running until it is due. With a delay of
    // 2 at time 10, it is handled by the first RunEndOfFrame at time 12 or later.
    if (delaySeconds > 0.f) {
        timedDestroy_.emplace_back(object, Time::timeAsDouble() + delaySeconds);
        return;
    }
    MarkDestroy(object);
    pendingDestroy_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyRequested()) return;
    component->destroyRequested_ = true;
    pendingComponentDestroy_.emplace_back(component);
}

void Scene::DestroyImmediate(GameObject* object) {
    if (!object) return;
    MarkDestroy(object);
    DestroyNow(object);
}

void Scene::DestroyImmediate(Component* component) {
    if (!component) return;
    component->destroyRequested_ = true;
    DestroyComponentNow(component);
}

void Scene::DestroyComponentNow(Component* c) {
    // OnDisable or OnDestroy may itself destroy this component; the Ref is checked after each hook
    // before c is used again.
    Ref<Component> ref(c);
    if (c->enableSent_) {
        c->enableSent_ = false;
        StopRoutinesOf(c);
        c->OnDisable();
    }
    if (!ref) return;
    StopRoutinesOf(c);
    if (c->awake_) c->OnDestroy();
    if (!ref) return;
    // The slot is nulled instead of erased, so loops that are walking live_ by index keep their
    // positions.
    std::replace(live_.begin(), live_.end(), c, static_cast<Component*>(nullptr));
    ++liveVersion_;
    pendingAwake_.erase(std::remove(pendingAwake_.begin(), pendingAwake_.end(), c), pendingAwake_.end());
    auto& list = c->gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) {
        // Moving the pointer out keeps the component alive until the end of this block: its
        // destructor runs after it has left the list, and c can still be used for the call below.
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        c->gameObject_->ComponentsChanged();
    }
}

void Scene::DestroyNow(GameObject* object) {
    Ref<GameObject> ref(object);
    // Disable first (a destroyed object sends its OnDisable), then OnDestroy, then free children first.
    if (object->activeInHierarchy()) {
        object->activeSelf_ = true;
        object->PropagateActivity(false);
        if (!ref) return;
    }
    std::vector<Ref<GameObject>> hierarchy;
    object->VisitHierarchy(true, [&](const GameObject& o) {
        hierarchy.emplace_back(const_cast<GameObject*>(&o));
        return true;
    });
    // Hooks run for the whole hierarchy before anything is freed, so an OnDestroy can still reach
    // its parents and children.
    for (auto& r : hierarchy) {
        GameObject* o = r.get();
        if (!o) continue;
        // Indexed, with the size read anew each time, because a hook may add components to the
        // object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->enableSent_) {  // an inactive child has none owed; an active one was disabled above
                c->enableSent_ = false;
                c->OnDisable();
            }
            StopRoutinesOf(c);
            if (c->awake_) c->OnDestroy();
        }
    }
    for (auto it = hierarchy.rbegin(); it != hierarchy.rend(); ++it) {
        GameObject* o = it->get();
        if (!o) continue;
        for (auto& c : o->components_) {
            std::replace(live_.begin(), live_.end(), c.get(), static_cast<Component*>(nullptr));
            ++liveVersion_;
            pendingAwake_.erase(std::remove(pendingAwake_.begin(), pendingAwake_.end(), c.get()),
                                pendingAwake_.end());
        }
        if (Transform* p = o->transform()->parent())
            p->DetachChild(o->transform());
        else
            RootRemoved(o);
        // A child still attached here would otherwise keep a pointer to the freed transform.
        for (Transform* child : o->transform()->children())
            child->parent_ = nullptr;
        // Components go before the object, last added first.
        while (!o->components_.empty())
            o->components_.pop_back();
        objects_.erase(o);
    }
}

void Scene::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The root is kept even when a child is passed, because DestroyAll decides root by root.
    Transform* root = object->transform()->root();
    persistent_.emplace_back(root->gameObject());
}

void Scene::DestroyAll(bool keepPersistent) {
    ++unloading_;
    // Repeats because OnDestroy hooks may create or destroy more objects.
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<GameObject*> victims;
        for (GameObject* root : roots_) {
            bool keep = keepPersistent && std::any_of(persistent_.begin(), persistent_.end(),
                                                      [root](auto& r) { return r.get() == root; });
            if (!keep) victims.push_back(root);
        }
        if (victims.empty()) break;
        // Destroying one victim may free another through its hooks, hence Refs instead of the raw
        // pointers.
        std::vector<Ref<GameObject>> refs(victims.begin(), victims.end());
        for (auto& r : refs)
            if (GameObject* go = r.get()) {
                MarkDestroy(go);
                DestroyNow(go);
            }
    }
    pendingDestroy_.clear();
    pendingComponentDestroy_.clear();
    timedDestroy_.clear();
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
    --unloading_;
}

void Scene::RegisterBuilder(const std::string& builderName, Builder builder) {
    Builders()[builderName] = std::move(builder);
}

// Only notes the name; RunEndOfFrame does the load, when the frame's loops are over. A later call
// in the same frame replaces an earlier one.
void Scene::LoadScene(const std::string& sceneName) {
    pendingLoad_ = sceneName;
}

void Scene::LoadSceneNow(const std::string& sceneName) {
    // Looked up before anything is destroyed, so an unknown name leaves the current scene as it
    // was.
    auto it = Builders().find(sceneName);
    if (it == Builders().end()) {
        Log::Error(Str("No scene named \"", sceneName, "\""));
        return;
    }
    DestroyAll(true);
    name_ = sceneName;
    it->second(*this);
}

void Scene::SetPhysics(std::unique_ptr<PhysicsSystem> physics) {
    physics_ = std::move(physics);
}

int Scene::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
    int token = nextHookToken_++;
    hooks_[token] = {phase, std::move(hook)};
    return token;
}

void Scene::RemovePhaseHook(int token) {
    hooks_.erase(token);
}

void Scene::RunPhase(FramePhase phase) {
    // Tokens are collected first because hooks may add or remove hooks. One removed meanwhile
    // fails the lookup below, and one added waits for the next run of the phase.
    std::vector<int> tokens;
    for (auto& [token, hook] : hooks_)
        if (hook.first == phase) tokens.push_back(token);
    for (int token : tokens) {
        auto it = hooks_.find(token);
        if (it != hooks_.end()) {
            auto fn = it->second.second;  // a hook may remove itself
            fn();
        }
    }
}

RoutineId Scene::StartRoutine(Component* owner, Routine routine) {
    if (!owner || !owner->isActiveAndEnabled() || owner->destroyRequested()) {
        Log::Warning(
            Str("A routine could not be started because \"", owner ? owner->name() : "", "\" is inactive"));
        return {};
    }
    if (!routine.valid()) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = owner;
    entry->routine = std::move(routine);
    entry->id = RoutineId{nextRoutineId_++};
    // The entry lives on the heap, so this pointer stays good if the routine starts others and
    // routines_ reallocates.
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    // A new routine is suspended with no wait recorded, so this Tick runs its body up to the first
    // wait before the id is returned.
    raw->routine.Tick();
    return raw->id;
}

void Scene::StopRoutine(RoutineId id) {
    // Only marks the entry. Erasing it here could destroy the frame of a routine that is stopping
    // itself while it runs.
    for (auto& e : routines_)
        if (e->id.value == id.value) e->stopped = true;
}

void Scene::StopRoutinesOf(const Component* owner) {
    for (auto& e : routines_)
        if (e->owner.get() == owner || !e->owner) e->stopped = true;
}

size_t Scene::runningRoutines() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](auto& e) { return !e->stopped && !e->routine.done(); }));
}

void Scene::RunRoutines() {
    // Routines started during this pass lie past the count. They have already had their first Tick
    // and are next looked at in the following pass.
    size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped || e->routine.done()) continue;
        Component* owner = e->owner.get();
        if (!owner || !owner->isActiveAndEnabled()) {
            // An inactive owner ends the routine for good; enabling the owner again does not
            // continue it.
            e->stopped = true;
            continue;
        }
        e->routine.Tick();
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](auto& e) { return e->stopped || e->routine.done(); }),
                    routines_.end());
}

template <typename F>
void Scene::ForEachLive(F&& f) {
    // Components added by f lie past this count and are left for the next walk.
    size_t count = live_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = live_[i];
        if (c && c->enableSent_ && !c->destroyRequested() && c->started_) f(c);
    }
}

void Scene::RunStarts() {
    while (needsStart_) {
        // Reset before the pass so that a request made during it survives. If the Start of the
        // only component creates a second one, that one lies past count, but its WakeUp sets the
        // flag again and the next pass starts it within the same call.
        needsStart_ = false;
        size_t count = live_.size();
        for (size_t i = 0; i < count; ++i) {
            Component* c = live_[i];
            if (c && !c->started_ && c->enableSent_ && !c->destroyRequested()) {
                c->started_ = true;
                c->Start();
            }
        }
    }
}

template <typename F>
void Scene::ForEachDefining(Component::Hook hook, F&& f) {
    HookList& list = hookLists_[hook == Component::kUpdate ? 0 : hook == Component::kFixedUpdate ? 1 : 2];
    // A nested walk of the same hook must not rebuild the list that the outer walk is iterating,
    // so it tests every live component instead.
    if (list.walking) {
        ForEachLive([&](Component* c) {
            if (c->Defines(hook)) f(c);
        });
        return;
    }
    // The size is compared too, because compacting live_ shifts the indices without changing the
    // version.
    if (list.version != liveVersion_ || list.size != live_.size()) {
        list.version = liveVersion_;
        list.size = live_.size();
        list.at.clear();
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i] && live_[i]->Defines(hook)) list.at.push_back(i);
    }
    // Components added meanwhile lie past the list, as they lie past ForEachLive's count; destroyed ones
    // leave a null in live_.
    list.walking = true;
    for (size_t k = 0; k < list.at.size(); ++k) {
        Component* c = live_[list.at[k]];
        // The list caches only which slots define the hook; state that earlier calls may have
        // changed is tested again here.
        if (c && c->enableSent_ && !c->destroyRequested() && c->started_ && c->Defines(hook)) f(c);
    }
    list.walking = false;
}

void Scene::RunUpdate() {
    ForEachDefining(Component::kUpdate, [](Component* c) { c->Update(); });
}

void Scene::RunFixedUpdate() {
    ForEachDefining(Component::kFixedUpdate, [](Component* c) { c->FixedUpdate(); });
}

void Scene::RunLateUpdate() {
    ForEachDefining(Component::kLateUpdate, [](Component* c) { c->LateUpdate(); });
}

void Scene::RunEndOfFrame() {
    double now = Time::timeAsDouble();
    for (auto it = timedDestroy_.begin(); it != timedDestroy_.end();) {
        // The object was already destroyed some other way, so its timer is dropped.
        if (!it->first) {
            it = timedDestroy_.erase(it);
        } else if (now >= it->second) {
            GameObject* go = it->first.get();
            it = timedDestroy_.erase(it);
            Destroy(go);
        } else {
            ++it;
        }
    }
    // OnDestroy hooks may request more destruction: keep going until none is pending.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Ref<Component>> components;
        // Swapping the list out lets hooks append new requests to the member while this batch is
        // walked; the outer loop picks those up.
        components.swap(pendingComponentDestroy_);
        for (auto& r : components)
            if (Component* c = r.get()) DestroyComponentNow(c);
        std::vector<Ref<GameObject>> objects;
        objects.swap(pendingDestroy_);
        for (auto& r : objects)
            if (GameObject* go = r.get()) DestroyNow(go);
    }
    // The frame's index loops are over, so the nulls can go and the remaining entries may shift.
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
    if (!pendingLoad_.empty()) {
        std::string next;
        // Emptied before loading, so a LoadScene call made by the builder is kept for the next
        // RunEndOfFrame.
        next.swap(pendingLoad_);
        LoadSceneNow(next);
    }
}

void Scene::SendApplicationPause(bool paused) {
    ForEachLive([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Scene::SendApplicationQuit() {
    ForEachLive([](Component* c) { c->OnApplicationQuit(); });
}

// Forwards to the scene the object belongs to, which need not be the active one; null is ignored.
void Destroy(GameObject* object, float delaySeconds) {
    if (object) object->scene()->Destroy(object, delaySeconds);
}
void Destroy(Component* component) {
    if (component && component->gameObject()) component->scene()->Destroy(component);
}
void DestroyImmediate(GameObject* object) {
    if (object) object->scene()->DestroyImmediate(object);
}

}  // namespace td
