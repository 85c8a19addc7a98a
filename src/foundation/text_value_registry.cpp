/*
 * Holds two tables of getter functions, one for static values and one for values on scene objects,
 * both keyed by "type%member". Registering stores a getter, and Read runs it at the time of the
 * call, so the text is current. Registering the same key again replaces the earlier getter.
 */
#include "foundation/text_value_registry.h"

namespace td {

std::map<std::string, std::function<std::string()>>& TextValueRegistry::statics() {
    static std::map<std::string, std::function<std::string()>> map;
    return map;
}

std::map<std::string, std::function<std::optional<std::string>(GameObject&)>>& TextValueRegistry::members() {
    static std::map<std::string, std::function<std::optional<std::string>(GameObject&)>> map;
    return map;
}

void TextValueRegistry::Clear() {
    statics().clear();
    members().clear();
}

std::optional<std::string> TextValueRegistry::Read(const std::string& type, const std::string& member) {
    auto it = statics().find(Key(type, member));
    if (it == statics().end()) return std::nullopt;
    return it->second();
}

std::optional<std::string> TextValueRegistry::Read(const std::string& type, const std::string& member,
                                                   const std::string& objectName) {
    auto it = members().find(Key(type, member));
    Scene* scene = Scene::Active();
    if (it == members().end() || !scene) return std::nullopt;
    // The object is looked up by name on each read, so no pointer to it is kept between reads.
    GameObject* object = scene->Find(objectName);
    if (!object) return std::nullopt;
    return it->second(*object);
}

}  // namespace td
