#pragma once
// Builds UI object trees from layouts in data/ui/*.json: each element names its type, its object name,
// its rectangle, colour, text and children, plus optional panel, group and container settings.
// Screens are laid out there and found by name from code.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui.h"

namespace td {

class AnimateUI;

class UILayoutLoader {
  public:
    // "panel": {"component": NAME} adds the screen class registered under NAME instead of a plain
    // panel; the panel settings of the layout apply to it as to any panel.
    using PanelFactory = std::function<AnimateUI*(GameObject& object)>;
    static void RegisterPanelType(const std::string& name, PanelFactory make);

    // A missing or damaged file gives null and a log line. Bad fields of an element are logged and
    // left at their defaults; an element of unknown type becomes an empty rectangle.
    static GameObject* LoadFile(Scene& scene, const std::string& path, Transform* parent = nullptr);
    static GameObject* Build(Scene& scene, const nlohmann::json& layout, Transform* parent = nullptr);

    // The first object with that name in the tree (inactive ones included), or null.
    static GameObject* FindObject(GameObject* root, std::string_view name);
    template <typename T>
    static T* Find(GameObject* root, std::string_view name) {
        GameObject* o = FindObject(root, name);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace td
