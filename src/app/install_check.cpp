/*
 * Checks a short list of content files and, when one fails, supplies the words and the screen that
 * say so. CheckInstall reads each file in turn and stops at the first fault, returned as a path
 * and a reason. DamagedInstallText puts these into a message, and BuildDamagedInstallScreen shows
 * it above a quit button. The check needs no scene, so it can run on another thread before the
 * screen is built.
 */
#include "app/install_check.h"

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ui_layout_loader.h"
#include "platform/engine.h"
#include "platform/json_reader.h"
#include "platform/ui.h"

namespace td {

namespace {
using nlohmann::json;

// Whether the layout holds an element of that name. The reader bounds the nesting, so the walk is
// bounded too.
bool HasElement(const json& element, std::string_view name) {
    if (!element.is_object()) return false;
    // The element itself is tested before its children, depth first, and the search ends at the
    // first match. Values of an unexpected type count as no match instead of raising an error.
    if (auto it = element.find("name"); it != element.end() && it->is_string() && *it == name) return true;
    auto children = element.find("children");
    if (children == element.end() || !children->is_array()) return false;
    for (const json& child : *children)
        if (HasElement(child, name)) return true;
    return false;
}

// An entry uses one of the two tests: layouts leave the list null, catalogues leave the elements
// empty. Being readable and a JSON object is required of both.
struct Essential {
    const char* file;
    std::vector<const char*> elements;  // layouts: the names the game needs
    const char* list = nullptr;         // catalogues: the list that must hold an entry
};

// The order matters when several files are damaged, since only the first is reported.
const Essential kEssentials[] = {
    {"ui/menu.json", {"PlayButton"}},
    {"ui/match_end.json", {"GameWonScreenContinue", "GameOverScreenContinue", "ClaimButton"}},
    {"shop/cars.json", {}, "cars"},
    {"shop/bowlers.json", {}, "bowlers"},
};
}  // namespace

std::optional<DamagedInstall> CheckInstall(const std::string& contentDir) {
    for (const Essential& e : kEssentials) {
        const std::string path = contentDir + "/" + e.file;
        json_reader::FileRead read = json_reader::ReadFile(path);
        if (read.status == json_reader::ReadStatus::Missing) return DamagedInstall{path, "it is missing"};
        if (read.status == json_reader::ReadStatus::Refused) return DamagedInstall{path, "it is " + read.why};
        if (!read.value.is_object()) return DamagedInstall{path, "it is not a layout or catalogue"};
        for (const char* name : e.elements)
            if (!HasElement(read.value, name)) return DamagedInstall{path, Str("it has no \"", name, "\"")};
        if (e.list) {
            auto it = read.value.find(e.list);
            // One object in the list is enough: ["x", {}] passes, while [] and ["x"] do not. What
            // the entry contains is not looked at here.
            bool any = false;
            if (it != read.value.end() && it->is_array())
                for (const json& entry : *it)
                    any = any || entry.is_object();
            if (!any) return DamagedInstall{path, Str("its list \"", e.list, "\" holds no entry")};
        }
    }
    return std::nullopt;
}

// The reason is set in parentheses, as in "(it is missing)", so every reason CheckInstall gives is
// a short clause starting with "it".
std::string DamagedInstallText(const DamagedInstall& damage) {
    return Str(
        "Tether Derby cannot start: a file of the game is damaged.\n\n", damage.file, "\n(", damage.what,
        ")\n\nReinstall Tether Derby to repair it, or put back that file\nfrom a fresh copy of the game.");
}

void BuildDamagedInstallScreen(Scene& scene, const DamagedInstall& damage, std::function<void()> quit) {
    // This screen can stand in for the game scene, so an event system may not exist yet; the
    // button needs one to get its clicks. An existing one is reused.
    if (!EventSystem::Instance) scene.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    // Plain colours and sizes here on purpose: this screen shows when the layouts themselves are broken.
    const json layout = {
        {"type", "Canvas"},
        {"name", "DamagedInstallCanvas"},
        {"canvas",
         {{"referenceResolution", {1920, 1080}}, {"screenMatchMode", "Expand"}, {"sortingOrder", 20}}},
        {"children",
         {{{"type", "Image"},
           {"name", "DamagedInstallScreen"},
           {"stretch", true},
           {"color", "#20242CFF"},
           {"children",
            {{{"type", "Label"},
              {"name", "DamagedInstallText"},
              {"anchorMin", {0.5, 0.5}},
              {"anchorMax", {0.5, 0.5}},
              {"anchoredPosition", {0, 90}},
              {"sizeDelta", {1700, 640}},
              {"fontSize", 46},
              {"richText", false},
              {"wordWrap", true},
              {"text", DamagedInstallText(damage)}},
             {{"type", "Button"},
              {"name", "DamagedInstallQuit"},
              {"anchorMin", {0.5, 0.5}},
              {"anchorMax", {0.5, 0.5}},
              {"anchoredPosition", {0, -360}},
              {"sizeDelta", {420, 130}},
              {"color", "#D8503CFF"},
              {"children",
               {{{"type", "Label"},
                 {"name", "DamagedInstallQuitLabel"},
                 {"stretch", true},
                 {"fontSize", 60},
                 {"text", "QUIT"}}}}}}}}}}};
    // The layout in code goes through the same loader as the files but reads none of them. Its
    // message label has rich text off, so characters in a path are not taken as markup.
    GameObject* root = UILayoutLoader::Build(scene, layout);
    // The listener keeps its own copy of quit because it runs long after this function has
    // returned.
    if (auto* button = UILayoutLoader::Find<Button>(root, "DamagedInstallQuit"))
        button->onClick.AddListener([quit] {
            // Calling an empty std::function throws, so without a quit action the button does
            // nothing.
            if (quit) quit();
        });
}

}  // namespace td
