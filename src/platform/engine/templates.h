#pragma once
// Templates are named factories registered by content/; catalogue entries refer to them by name.
#include <functional>
#include <string>

#include "platform/engine/math.h"

namespace td {

class GameObject;
class Scene;
class Transform;

class Templates {
  public:
    // The factory fills the root object it is given (components, children). Components it adds wake
    // up only after Instantiate has placed the root, so Awake sees the final pose.
    using Factory = std::function<void(GameObject& root)>;

    static void Register(const std::string& name, Factory factory);
    static bool Has(const std::string& name);
    static void Clear();
    // Null (and a log line) for an unknown name.
    static GameObject* Instantiate(const std::string& name, const Vector3& position = vec3::zero,
                                   const Quaternion& rotation = IdentityRotation(),
                                   Transform* parent = nullptr, Scene* scene = nullptr);
};

}  // namespace td
