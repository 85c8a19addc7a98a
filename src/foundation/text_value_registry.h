#pragma once
// The values that text labels may show through placeholders, by type name and member name. Static
// values are read as they are; member values are read from the component of that type on a named
// scene object. Which values are registered is up to the scene's content.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine.h"

namespace td {

class TextValueRegistry {
  public:
    template <typename F>
    static void RegisterStatic(const std::string& type, const std::string& member, F getter) {
        statics()[Key(type, member)] = [getter = std::move(getter)] { return ToText(getter()); };
    }
    // getter takes the component (T&) found on the named object.
    template <typename T, typename F>
    static void RegisterMember(const std::string& type, const std::string& member, F getter) {
        members()[Key(type, member)] =
            [getter = std::move(getter)](GameObject& object) -> std::optional<std::string> {
            T* component = object.GetComponent<T>();
            if (!component) return std::nullopt;
            return ToText(getter(*component));
        };
    }
    static void Clear();

    // The text of a registered static value; nothing when it is not registered.
    static std::optional<std::string> Read(const std::string& type, const std::string& member);
    // The text of a registered member on the active scene's object of that name; nothing when the
    // member is not registered, the object does not exist or lacks the component.
    static std::optional<std::string> Read(const std::string& type, const std::string& member,
                                           const std::string& objectName);

    template <typename V>
    static std::string ToText(const V& value) {
        if constexpr (std::is_same_v<V, bool>)
            return value ? "True" : "False";
        else if constexpr (std::is_convertible_v<V, std::string>)
            return std::string(value);
        else
            return Str(value);
    }

  private:
    static std::string Key(const std::string& type, const std::string& member) { return type + "%" + member; }
    static std::map<std::string, std::function<std::string()>>& statics();
    static std::map<std::string, std::function<std::optional<std::string>(GameObject&)>>& members();
};

}  // namespace td
