#pragma once
// Scene singletons: the component registers itself as the static Instance when it wakes up. The
// Instance is cleared when the component is destroyed, which includes scene teardown.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace td {

template <typename T>
class SingletonComponent : public Component {
  public:
    static inline T* Instance = nullptr;

  protected:
    // Call from Awake. A second copy of a persistent singleton destroys its own object and returns
    // false; a persistent first copy is kept through scene loads.
    bool RegisterInstance(bool persistent = false) {
        if (Instance && Instance != static_cast<T*>(this)) {
            if (persistent) td::Destroy(gameObject());
            return false;
        }
        Instance = static_cast<T*>(this);
        registered_ = true;
        if (persistent) scene()->DontDestroyOnLoad(gameObject());
        return true;
    }
    bool isRegistered() const { return registered_; }

    ~SingletonComponent() override {
        if (registered_) Instance = nullptr;
    }

  private:
    bool registered_ = false;
};

}  // namespace td
