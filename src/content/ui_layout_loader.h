#pragma once
// Builds UI object trees from layouts in data/ui/*.json: each element names its type, its object name,
// its rectangle, colour, text and children, plus optional panel, group and container settings.
// Screens are laid out there and found by name from code (Find<Button>(root, "PlayButton")).
//
// An element (every key optional):
//   "type"       Empty (default), Canvas, Image, Label, Button, ScrollView, VerticalLayout, GridLayout,
//                TextInput, Switch
//   "name", "active" (false builds it inactive), "children": [elements]
//   rectangle    "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta", "offsetMin",
//                "offsetMax" ([x, y] each), "stretch" (fill the parent), "scale" ([x, y])
//   graphics     "color" ("#RRGGBB", "#RRGGBBAA" or [r, g, b, a]), "raycastTarget", "sprite" (coin,
//                video, arrow, circle), "imageType" ("Filled"), "fillAmount", "preserveAspect"
//   Label        "text", "fontSize", "align" (left, center, right), "valign" (top, middle, bottom),
//                "richText" (false for names the player typed), "wordWrap", "outline"
//   Button       "interactable"
//   Canvas       "canvas": {"referenceResolution", "screenMatchMode" (Expand, Shrink,
//                MatchWidthOrHeight), "matchWidthOrHeight", "sortingOrder"}
//   ScrollView   "horizontal", "vertical", "scrollSensitivity", "inertia", "content" (a child's name;
//                the first child otherwise); it clips what it holds
//   VerticalLayout / GridLayout  "spacing" (a number / [x, y]), "padding" ([left, right, top, bottom]),
//                "controlChildWidth", "cellSize", "constraintCount", "fitHeight"
//   TextInput    "text", "placeholder", "characterLimit", "interactable", "textColor", "fontSize"
//   Switch       "value", "handleSize"
//   "group":     {"alpha", "interactable", "blocksRaycasts", "ignoreParentGroups"} adds a CanvasGroup
//   "panel":     {"soleCategory", "allowBack", "startOpen", "forceStayOpen", "animationType" (Scale,
//                ScaleX, ScaleY, HideLeft, HideRight, HideTop, HideBottom, AlphaFade, None),
//                "animationTimeMultipler", "alphaFadeAlpha", "childUIs" ([panel names]), "component" (a
//                screen class registered with RegisterPanelType)} adds an AnimateUI or that class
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
