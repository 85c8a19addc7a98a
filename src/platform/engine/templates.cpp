/*
 * Maps names to factories and builds objects from them. Instantiate creates and places a root,
 * lets the factory fill it, and only then ends construction, which wakes the added components.
 */
#include "platform/engine/templates.h"

#include <map>

#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace td {

namespace {
// Built on first use, so registering during static initialisation works in whatever order files
// are initialised.
std::map<std::string, Templates::Factory>& Factories() {
    static std::map<std::string, Templates::Factory> factories;
    return factories;
}
}  // namespace

void Templates::Register(const std::string& name, Factory factory) {
    Factories()[name] = std::move(factory);
}
bool Templates::Has(const std::string& name) {
    return Factories().count(name) > 0;
}
void Templates::Clear() {
    Factories().clear();
}

GameObject* Templates::Instantiate(const std::string& name, const Vector3& position,
                                   const Quaternion& rotation, Transform* parent, Scene* scene) {
    auto it = Factories().find(name);
    if (!scene) scene = Scene::Active();
    if (it == Factories().end() || !scene) {
        Log::Error(Str("No template named \"", name, "\""));
        return nullptr;
    }
    Factory factory = it->second;  // a factory may register templates itself
    scene->BeginConstruction();
    GameObject* root = scene->CreateGameObject(name);
    // Parenting comes before placing: SetPosition and SetRotation take world values and convert
    // them through the current parent.
    if (parent) root->transform()->SetParent(parent, false);
    root->transform()->SetPosition(position);
    root->transform()->SetRotation(rotation);
    factory(*root);
    scene->EndConstruction();
    return root;
}

}  // namespace td
