#pragma once
// A scene object: name, layer, active flag, transform, components and (through the transform) children.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"

namespace td {

class Scene;

// An object's layer: reads and assigns as an int, and counts its changes across all objects, so the
// physics step reads the layers of its colliders only after one changed.
class ObjectLayer {
  public:
    ObjectLayer() = default;
    ObjectLayer(const ObjectLayer&) = delete;
    ObjectLayer& operator=(const ObjectLayer& other) { return *this = other.value_; }
    ObjectLayer& operator=(int value) {
        if (value != value_) {
            value_ = value;
            ++changes_;
        }
        return *this;
    }
    operator int() const { return value_; }
    static unsigned long changes() { return changes_; }

  private:
    int value_ = 0;
    static inline unsigned long changes_ = 0;
};

class GameObject : public Object {
  public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;

    std::string name;
    ObjectLayer layer;
    std::string tag;

    Scene* scene() const { return scene_; }
    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // A deactivated object gets no updates, its routines stop and its bodies leave the physics world.
    void SetActive(bool active);

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyRequested())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only with includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added or removed, and is never the same on two objects, so a
    // caller can keep what it learnt from the components until then.
    uint64_t componentVersion() const { return componentVersion_; }
    // The last version any object took: the same while no component came or went anywhere.
    static uint64_t componentVersions() { return lastComponentVersion_; }

    // Depth first over this object and its descendants; the visitor returns false to stop.
    template <typename F>
    bool VisitHierarchy(bool includeInactive, F&& visit) const {
        if (!includeInactive && !activeSelf_) return true;
        if (!visit(*this)) return false;
        for (Transform* c : transform_.children())
            if (!c->gameObject()->VisitHierarchy(includeInactive, visit)) return false;
        return true;
    }

  private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    void OnParentChanged(bool wasRoot, bool wasActive);
    int RootIndex() const;
    void SetRootIndex(int index);
    // Sends Awake/OnEnable or OnDisable down the hierarchy after an activity change.
    void PropagateActivity(bool nowActive);
    void ComponentsChanged() { componentVersion_ = ++lastComponentVersion_; }

    Scene* scene_;
    Transform transform_;
    bool activeSelf_ = true;
    std::vector<std::unique_ptr<Component>> components_;
    static inline uint64_t lastComponentVersion_ = 0;
    uint64_t componentVersion_ = ++lastComponentVersion_;
};

template <typename T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace td
